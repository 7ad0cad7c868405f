// The help: the user's guide opened in the desktop's viewer.
#include <string>

#include "face/face.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace {

// Characters that stand for themselves in a file:// address.
bool PlainInAddress(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '_' || c == '.' || c == '~';
}

std::string FileAddress(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (unsigned char c : path) {
        if (PlainInAddress(static_cast<char>(c))) {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += HEX[c >> 4];
            address += HEX[c & 15];
        }
    }
    return address;
}

}  // namespace

std::string HelpAddress() { return FileAddress(HelpFilePath()) + "#Main_Contents"; }

namespace {

std::u16string GuideNote() {
    return Utf8ToUtf16("F1: the user's guide could not be opened. It is\n" + HelpFilePath());
}

// The opener ended in failure (no browser, say): the note comes from its waiting thread.
void ViewerFailed() {
    {
        MachineAccess access;
        ShowWindowNote(GuideNote());
    }
    PlatformRepaint();
}

}  // namespace

// When the guide cannot be shown the person is told where it is, to open it some other way: on
// standard error and in the window. Called under the machine's guard.
void OpenHelp() {
    const bool started = OpenHelpViewer(
        HelpAddress(),
        "velloran: the user's guide could not be opened with xdg-open; it is " + HelpFilePath(),
        ViewerFailed);
    if (!started) ShowWindowNote(GuideNote());
}
