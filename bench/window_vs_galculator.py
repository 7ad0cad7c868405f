#!/usr/bin/env python3
"""CPU a key press costs the calculator window beside galculator's (GTK), in one run under one
Xvfb: each program is started, its window found, then typed KEYS digits at a steady pace with
xdotool while its process's CPU time (user + system, /proc/PID/stat) is read; the CPU of an idle
span as long is taken off, so that timers and blinking do not count. Prints our figure beside
galculator's; checks nothing.

    bench/window_vs_galculator.py VELLORAN [KEYS] [SCALE]

VELLORAN is the command (it starts the window program); SCALE, 3 by default, is the window's
(720 x 882 at 3).
"""
import os, shutil, subprocess, sys, tempfile, time

TICKS = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    """The CPU time of the process and its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS

def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout

def find_window(env, name, pid):
    for _ in range(200):
        found = xdotool(env, "search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
        if pid.poll() is not None:
            break
        time.sleep(0.05)
    raise SystemExit(f"window_vs_galculator: no window named {name}")

def per_key(env, argv, name, keys):
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(env, name, process)
        xdotool(env, "windowfocus", "--sync", window)
        time.sleep(1.0)  # the start settles
        digits = [str(k % 10) for k in range(keys)]
        pace_ms = 40
        span = keys * pace_ms / 1000
        idle_start = cpu_seconds(process.pid)
        time.sleep(span)
        idle = cpu_seconds(process.pid) - idle_start
        busy_start = cpu_seconds(process.pid)
        for k in range(0, keys, 50):  # typed in bursts, each at the pace
            xdotool(env, "key", "--delay", str(pace_ms), *digits[k:k + 50])
        time.sleep(0.5)
        busy = cpu_seconds(process.pid) - busy_start - idle * (1 + 0.5 / span)
        return max(busy, 0) / keys
    finally:
        process.kill()
        process.wait()

def main():
    velloran = os.path.abspath(sys.argv[1])
    keys = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    scale = sys.argv[3] if len(sys.argv) > 3 else "3"
    for tool in ("Xvfb", "xdotool", "galculator"):
        if not shutil.which(tool):
            raise SystemExit(f"window_vs_galculator: {tool} is missing")
    work = tempfile.mkdtemp()
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                            stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=f":{number}", HOME=work, XDG_RUNTIME_DIR=work,
               XDG_CONFIG_HOME=work, SDL_AUDIODRIVER="dummy")
    try:
        ours = per_key(env, [velloran, "--state", os.path.join(work, "state"), "--scale", scale],
                       "^Velloran$", keys)
        theirs = per_key(env, ["galculator"], "galculator", keys)
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"CPU a key press under Xvfb, {keys} digit keys typed 40 ms apart:")
    print(f"  velloran (scale {scale})  {ours * 1000:6.2f} ms")
    print(f"  galculator           {theirs * 1000:6.2f} ms")
    print(f"  velloran takes {ours / theirs:.2f} of galculator's CPU" if theirs > 0 else
          "  galculator used no measurable CPU")

main()
