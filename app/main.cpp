// The program's entry: the calculator window, or batch mode with --batch.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch.h"
#include "face/window.h"
#include "platform/platform.h"
#include "store/state_file.h"

namespace {

const char USAGE[] =
    "usage: velloran [--state FILE] [--scale N] [--portrait]\n"
    "       velloran --batch [--json] [--trace] [--state FILE] [--tap-delay MS]\n"
    "                [--max-run SECONDS] [--screenshot FILE.png] [--clipboard TEXT] [KEY...]\n";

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
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg == "--portrait") {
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

    if (!statePath.empty()) {
        SetStateFilePath(statePath);
    } else {
        UseDefaultStateFile();
    }
    // One calculator per state file: a second start on it raises the first one's window.
    if (!AcquireSingleInstance(StateFilePath())) {
        std::fprintf(stderr,
                     "velloran: a calculator on %s is running already; its window is raised\n",
                     StateFilePath().c_str());
        return 0;
    }
    if (!FaceStartup(options)) {
        std::fputs("velloran: no window can be opened here; reading keys from standard input\n",
                   stderr);
        return RunBatch(0, nullptr);
    }
    return WindowRunLoop();
}
