#!/usr/bin/env python3
"""The terminal face's first screen beside sc's (a curses spreadsheet), in one run: each program
is started in a fresh 80x24 pseudo-terminal, and the time from the start until the last write
of its first screen (the output holds the program's marker, then stays quiet for 0.1 s) is
taken, best and median of RUNS starts. Prints our figure beside sc's; checks nothing.

    bench/terminal_first_screen.py VELLORAN [RUNS]
"""
import fcntl, os, pty, select, shutil, signal, statistics, struct, sys, tempfile, termios, time

def first_screen(argv, marker, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    start = time.perf_counter()
    seen, found, last = b"", False, None
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1 if found else 5)
        if not ready:
            break  # quiet after the marker: the screen is complete
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        last = time.perf_counter()
        seen += chunk
        found = found or marker in seen
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    if not found:
        raise SystemExit(f"{argv[0]} never showed {marker!r}")
    return last - start  # the last write of the first screen

def main():
    velloran = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    sc = shutil.which("sc")
    if not sc:
        raise SystemExit("terminal_first_screen: sc is missing (apt-get install sc)")
    work = tempfile.mkdtemp()
    env = dict(os.environ, TERM="xterm-256color", HOME=work, XDG_RUNTIME_DIR=work,
               XDG_STATE_HOME=work, XDG_DATA_HOME=work, XDG_CONFIG_HOME=work)
    ours, theirs = [], []
    for k in range(runs):  # alternated, so that a busy moment falls on both
        state = os.path.join(work, f"state{k}.dat")
        ours.append(first_screen([velloran, "--terminal", "--state", state], b"0.00", env))
        theirs.append(first_screen([sc], b"\x1b[24d 20", env))  # its last row
    shutil.rmtree(work, ignore_errors=True)
    best, median = min(ours), statistics.median(ours)
    sbest, smedian = min(theirs), statistics.median(theirs)
    print(f"first screen in an 80x24 terminal, best and median of {runs} starts:")
    print(f"  velloran --terminal  {best * 1000:6.2f} ms  {median * 1000:6.2f} ms")
    print(f"  sc                   {sbest * 1000:6.2f} ms  {smedian * 1000:6.2f} ms")
    print(f"  velloran takes {median / smedian:.2f} of sc's time ({best / sbest:.2f} best to best)")

main()
