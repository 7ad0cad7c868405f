// Where the user's guide is, for the window's F1 and the terminal's.
#include <filesystem>
#include <string>

#include "platform/platform.h"

// The guide installed with this very program (PREFIX/share/doc/velloran beside PREFIX/bin or
// PREFIX/libexec/velloran, which also holds when it was installed under another prefix than the
// build was set up for), then the one of the configured prefix, then the source tree's copy.
std::string HelpFilePath() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path candidates[] = {
        error ? fs::path()
              : program.parent_path().parent_path() / "share/doc/velloran/Velloran.htm",
        // The window program, in PREFIX/libexec/velloran.
        error
            ? fs::path()
            : program.parent_path().parent_path().parent_path() / "share/doc/velloran/Velloran.htm",
        fs::path(VELLORAN_HELP_DIR) / "Velloran.htm",
    };
    fs::path guide = fs::path(VELLORAN_SOURCE_DIR) / "resources" / "Velloran.htm";
    for (const fs::path& candidate : candidates) {
        if (!candidate.empty() && fs::is_regular_file(candidate, error)) {
            guide = candidate;
            break;
        }
    }
    return guide.string();
}
