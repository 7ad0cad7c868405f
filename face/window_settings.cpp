// The desktop window's own settings, kept beside the state file rather than in it (the state
// file is the machine's): FILE.window holds one line, "scale N", the scale last chosen with
// Ctrl++ or Ctrl+-. A file that does not read as that is taken for none.
#include <fstream>
#include <sstream>
#include <string>

#include "face/window.h"
#include "platform/platform.h"
#include "store/saved_file.h"
#include "store/state_file.h"

namespace {

std::string SettingsPath() {
    const std::string state = StateFilePath();
    return state.empty() ? std::string() : state + ".window";
}

}  // namespace

int SavedWindowScale() {
    const std::string path = SettingsPath();
    if (path.empty()) return 0;
    std::ifstream in(path);
    std::string word, rest;
    int scale = 0;
    if (!(in >> word >> scale) || word != "scale" || (in >> rest)) return 0;
    return scale >= 1 && scale <= MAX_SURFACE_SCALE ? scale : 0;
}

// Through the calculator's one save: a reader finds the old setting or the new, never half of
// one, and nothing is written through another user's link.
void SaveWindowScale(int scale) {
    const std::string path = SettingsPath();
    if (path.empty() || scale < 1 || scale > MAX_SURFACE_SCALE) return;
    const std::string line = "scale " + std::to_string(scale) + "\n";
    SaveFile(path, line.data(), line.size());
}
