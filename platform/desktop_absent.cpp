// The desktop parts as the command without a window has them: no SDL window, no font file, no
// PNG files. The command hands every run that needs one of them to the window program (app/),
// so these answer "not here" only if a caller reaches them anyway; batch mode and the terminal
// face then start without loading SDL2, fontconfig, FreeType or libpng.
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/freetype_glyphs.h"

namespace {

bool Open(int, bool) {
    SetWindowOpenFailure("this command opens no window; the window program does");
    return false;
}
// The backend never opens, so nothing below is called.
void Nothing() {}
int RunLoop() { return 0; }
void Timer(int, int) {}
void KillTimer(int) {}
void Sleep(int) {}
bool ClipboardSet(const std::u16string&) { return false; }
bool ClipboardGet(std::u16string&) { return false; }

}  // namespace

// clang-format off
const WindowBackend SDL_BACKEND = {
    Open,               // open
    Nothing,            // show
    RunLoop,            // runLoop
    Nothing,            // invalidate
    Timer,              // setTimer
    KillTimer,          // killTimer
    Sleep,              // sleep
    Nothing,            // repaint
    Nothing,            // requestClose
    ClipboardSet,       // clipboardSet
    ClipboardGet,       // clipboardGet
    Nothing,            // iconChanged
};
// clang-format on

void SdlShowTitle(const std::string&) {}
void SdlSetPanelWidth(int) {}
void SdlShowPanel(const Image&) {}

// Without a font file the fonts draw nothing and measure 0.
bool FindFontFile(std::string&, int&) { return false; }
SizedFace* OpenSizedFace(const std::string&, int, int, bool) { return nullptr; }
void CloseSizedFace(SizedFace*) {}
FontCell SizedFaceCell(const SizedFace&) { return {}; }
Glyph RenderGlyph(SizedFace&, char32_t) { return {}; }

bool EncodePng(const Image*, std::vector<uint8_t>&) { return false; }
bool WritePng(const Image*, const std::string&) { return false; }
Image* ImageFromPng(const std::string&) { return nullptr; }
bool IsPng(const uint8_t*, size_t) { return false; }
Image* ImageFromPalettePng(const uint8_t*, size_t) { return nullptr; }
