// The program's entry: the calculator window, or batch mode with --batch. Both read their
// options from the one table of options.cpp.
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/options.h"
#include "engine/keymap.h"
#include "face/window.h"
#include "platform/platform.h"
#include "store/state_file.h"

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
    if (line.batch) return RunBatch(line);

    FaceOptions options;
    if (line.scale > 0) options.scale = line.scale;
    options.portrait = line.portrait;

    // Only one calculator runs at a time: a second start raises the first one's window.
    if (!AcquireSingleInstance()) return 255;
    if (!line.statePath.empty()) {
        SetStateFilePath(line.statePath);
    } else {
        UseDefaultStateFile();
    }
    if (!FaceStartup(options)) {
        std::fputs("velloran: no window can be opened here; reading keys from standard input\n",
                   stderr);
        CommandLine batch;
        return RunBatch(batch);
    }
    return WindowRunLoop();
}
