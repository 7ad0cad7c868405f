// The program's entry: the calculator window, batch mode with --batch, or the calculator in the
// terminal with --terminal.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/program_file.h"
#include "engine/calc_state.h"
#include "face/autosave.h"
#include "face/window.h"
#include "platform/platform.h"
#include "store/state_file.h"
#include "terminal/terminal.h"

namespace {

const char USAGE[] =
    "usage: velloran [--state FILE] [--scale N] [--portrait] [--load-program FILE|-]\n"
    "       velloran [--state FILE] --list\n"
    "       velloran --terminal [--state FILE] [--load-program FILE|-]\n"
    "       velloran --batch [--json] [--trace] [--state FILE] [--tap-delay MS]\n"
    "                [--max-run SECONDS] [--screenshot FILE.png] [--clipboard TEXT]\n"
    "                [--load-program FILE|-] [--list] [KEY...]\n";

// --list: the program of the state file, read without changing the file. A state file that is
// there but does not load is an error; none at all is the empty program.
int ListSavedProgram() {
    bool loaded;
    {
        std::lock_guard<std::recursive_mutex> guard(CalcLock());
        InitProgramMemory();
        loaded = ReadStateFile();
    }
    std::error_code error;
    if (!loaded && std::filesystem::exists(StateFilePath(), error)) {
        std::fprintf(stderr, "velloran: the state file %s does not load\n",
                     StateFilePath().c_str());
        return 1;
    }
    PrintProgram();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--batch") == 0) {
            // Options and keys may stand on either side of --batch.
            std::vector<char*> rest;
            for (int j = 1; j < argc; ++j)
                if (j != k) rest.push_back(argv[j]);
            return RunBatch(static_cast<int>(rest.size()), rest.data());
        }
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }

    FaceOptions options;
    std::string statePath;
    bool list = false;
    bool terminal = false;
    std::string programFile;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg == "--list") {
            list = true;
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (arg == "--load-program") {
            if (k + 1 >= argc || !*argv[k + 1]) {
                std::fputs("velloran: --load-program needs a file, or - for standard input\n",
                           stderr);
                return 2;
            }
            programFile = argv[++k];
        } else if (arg == "--portrait") {
            options.portrait = true;
        } else if (arg == "--scale" && k + 1 < argc) {
            // The whole text must be the number: "3x" is refused, not read as 3.
            const char* text = argv[++k];
            const char* end = text + std::strlen(text);
            auto [ptr, ec] = std::from_chars(text, end, options.scale);
            if (ec != std::errc() || ptr != end || options.scale < 1 || options.scale > 8) {
                std::fputs("velloran: --scale takes a whole number from 1 to 8\n", stderr);
                return 2;
            }
        } else if (arg == "--state" && k + 1 < argc) {
            statePath = argv[++k];
        } else {
            std::fprintf(stderr, "velloran: unknown option '%s'\n%s", arg.c_str(), USAGE);
            return 2;
        }
    }

    if (list && !programFile.empty()) {
        std::fprintf(stderr,
                     "velloran: --list prints the saved program; it does not start "
                     "the window with --load-program\n");
        return 2;
    }
    // A listing is read whole before anything starts: one that does not read changes nothing.
    std::vector<Keycode> program;
    if (!programFile.empty() && !ReadProgramFile(programFile, program)) return 2;

    if (!statePath.empty()) {
        SetStateFilePath(statePath);
    } else {
        UseDefaultStateFile();
    }
    if (list) return ListSavedProgram();
    // One calculator per state file: a second start on it raises the first one's window.
    if (!AcquireSingleInstance(StateFilePath())) {
        std::fprintf(stderr,
                     "velloran: a calculator on %s is running already; its window is raised\n",
                     StateFilePath().c_str());
        if (programFile.empty()) return 0;
        std::fputs("velloran: the program was not loaded\n", stderr);
        return 1;
    }
    if (terminal) {
        return RunTerminal([&] {
            if (programFile.empty()) return true;
            if (!LoadProgram(program)) return false;
            WriteStateFile();
            return true;
        });
    }
    bool started = FaceStartup(options);
    // The loaded program replaces the saved one and is saved at once, as the start saves state.
    if (!programFile.empty()) {
        if (!LoadProgram(program)) return 2;
        std::lock_guard<std::recursive_mutex> guard(CalcLock());
        WriteStateFile();
    }
    if (!started) {
        std::fputs("velloran: no window can be opened here; reading keys from standard input\n",
                   stderr);
        if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
            std::fputs(
                "velloran: to use the calculator in this terminal, start it with --terminal\n",
                stderr);
        return RunBatch(0, nullptr);
    }
    // From here SIGTERM, SIGINT and SIGHUP close the window as Ctrl+Q does: the state is saved.
    CatchTerminationSignals();
    StartAutosave();
    return WindowRunLoop();
}
