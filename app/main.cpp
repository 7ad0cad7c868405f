// The program's entry: the calculator window, batch mode with --batch, or the calculator in the
// terminal with --terminal. All read their options from the one table of options.cpp. Built as
// the command, which hands the window and the screenshots to the window program
// (window_program.h), and as the window program, which does everything.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/options.h"
#include "app/program_file.h"
#include "app/window_program.h"
#include "engine/calc_state.h"
#include "face/window.h"
#include "machine/autosave.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "presentation/keymap.h"
#include "store/state_file.h"
#include "terminal/terminal.h"

namespace {

// --list: the program of the state file, read without changing the file. A state file that is
// there but does not load is an error; none at all is the empty program.
int ListSavedProgram() {
    bool loaded;
    {
        MachineAccess access;
        ClearProgram();
        loaded = ReadStateFile();
    }
    std::error_code error;
    if (!loaded && std::filesystem::exists(StateFilePath(), error)) {
        std::fprintf(stderr, "velloran: the state file %s does not load\n",
                     EscapedText(StateFilePath(), 4096).c_str());
        return 1;
    }
    PrintProgram();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (int code = ReadCommandLine(argc, argv, line)) return code;
    if (line.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (line.keys) {
        std::fputs(KeyboardMapListing().c_str(), stdout);
        return 0;
    }
#ifdef VELLORAN_WINDOW_PROGRAM
    // The command runs batch mode and the terminal itself; a window or a picture is the window
    // program's.
    if (NeedsWindowProgram(line)) return StartWindowProgram(argv);
#endif
    if (line.batch) return RunBatch(line);

    FaceOptions options;
    if (line.scale > 0) options.scale = line.scale;
    options.portrait = line.portrait;

    if (line.list && !line.programFile.empty()) {
        return UsageError(
            "--list prints the saved program; it does not start the window with --load-program");
    }
    // A listing is read whole before anything starts: one that does not read changes nothing.
    std::vector<Keycode> program;
    if (!line.programFile.empty() && !ReadProgramFile(line.programFile, program)) return 2;

    if (!line.statePath.empty()) {
        SetStateFilePath(line.statePath);
    } else {
        UseDefaultStateFile();
    }
    if (line.list) return ListSavedProgram();
    // One calculator per state file: a second start on it asks the first one to show itself (a
    // window is raised, a terminal flashes). Without a lock it does not start at all: two
    // calculators on one file would overwrite each other's saves.
    std::string lockMessage;
    const InstanceClaim claim = AcquireSingleInstance(StateFilePath(), lockMessage);
    if (!lockMessage.empty()) std::fprintf(stderr, "velloran: %s\n", lockMessage.c_str());
    const std::string shownPath = EscapedText(StateFilePath(), 4096);
    if (claim == InstanceClaim::NoLock) {
        std::fprintf(stderr,
                     "velloran: without a lock another calculator could use %s at the same "
                     "time; not started\n",
                     shownPath.c_str());
        return 1;
    }
    if (claim == InstanceClaim::RunningAlready) {
        std::fprintf(
            stderr,
            "velloran: a calculator on %s is running already; it was asked to show itself\n",
            shownPath.c_str());
        if (line.programFile.empty()) return 0;
        std::fputs("velloran: the program was not loaded\n", stderr);
        return 1;
    }
    // The faces a person uses keep the undo steps and the tape.
    MachineKeepHistory(true, true);
    if (line.terminal) {
        if (line.programFile.empty()) return RunTerminal(nullptr);
        return RunTerminal([&] { return LoadProgramAndSave(program); });
    }
    bool started = FaceStartup(options);
    // The loaded program replaces the saved one and is saved at once, as the start saves state.
    if (!line.programFile.empty() && !LoadProgramAndSave(program)) return 2;
    if (!started) {
        std::fprintf(stderr,
                     "velloran: no window can be opened here (%s); reading keys from standard "
                     "input\n",
                     WindowOpenFailure().c_str());
        if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
            std::fputs(
                "velloran: to use the calculator in this terminal, start it with --terminal\n",
                stderr);
        // The keys run on the default machine, without the saved state; the program given to
        // load, now saved, is put there before the first key.
        MachineKeepHistory(false, false);
        CommandLine keysOnly;
        keysOnly.programFile = line.programFile;
        return RunBatch(keysOnly, program);
    }
    // From here SIGTERM, SIGINT and SIGHUP close the window as Ctrl+Q does: the state is saved.
    CatchTerminationSignals();
    StartAutosave();
    return WindowRunLoop();
}
