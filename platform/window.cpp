// The window calls of the calculator, sent to the backend that is open: SDL2 for the desktop
// window, headless for tests and batch mode (also when no window is open yet). Holds the state
// both share: the guard of the machine state, the window procedure and the face's hooks.
#include <atomic>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/image.h"

namespace {

std::atomic<const WindowBackend*> activeBackend{&HEADLESS_BACKEND};
std::atomic<WindowProcedure> windowProcedure{nullptr};
std::string openFailure;  // written and read by the thread that opens windows
std::atomic<void (*)()> repaintHook{nullptr};
std::atomic<void (*)(SurfaceShower)> drawHook{nullptr};
std::atomic<int (*)(const char*)> keyHook{nullptr};
std::atomic<bool (*)(int)> commandHook{nullptr};
ImagePtr windowIcon;
std::string windowTitle = "Velloran";  // used on the window thread
int windowPanelWidth = 0;              // likewise

const WindowBackend& Backend() { return *activeBackend.load(); }

// The window shown to people: the SDL window on the desktop, the page's canvas in the browser.
#ifdef __EMSCRIPTEN__
constexpr const WindowBackend* SHOWN_BACKEND = &WEB_BACKEND;
constexpr void (*SHOW_TITLE)(const std::string&) = WebShowTitle;
void SHOW_PANEL_WIDTH(int) {}  // the page shows its panels beside the canvas itself
void SHOW_PANEL(const Image&) {}
#else
constexpr const WindowBackend* SHOWN_BACKEND = &SDL_BACKEND;
constexpr void (*SHOW_TITLE)(const std::string&) = SdlShowTitle;
constexpr void (*SHOW_PANEL_WIDTH)(int) = SdlSetPanelWidth;
constexpr void (*SHOW_PANEL)(const Image&) = SdlShowPanel;
#endif

}  // namespace

void DeliverMessage(int code, int x, int y, int timerId) {
    if (WindowProcedure procedure = windowProcedure.load()) procedure(code, x, y, timerId);
}

void (*RepaintHook())() { return repaintHook.load(); }
void (*DrawHook())(SurfaceShower) { return drawHook.load(); }
int (*KeyHook())(const char*) { return keyHook.load(); }
bool (*CommandHook())(int) { return commandHook.load(); }
const Image* WindowIcon() { return windowIcon.get(); }

bool WindowOpen(WindowProcedure procedure, bool headless, int scale, bool portrait) {
    // 0 asks the desktop window to fit the screen; the headless window has no screen.
    if (scale < (headless ? 1 : 0) || scale > MAX_SURFACE_SCALE) {
        openFailure = "scale " + std::to_string(scale) + " is out of range";
        return false;
    }
    return OpenBackend(headless ? HEADLESS_BACKEND : *SHOWN_BACKEND, procedure, scale, portrait);
}

bool OpenBackend(const WindowBackend& chosen, WindowProcedure procedure, int scale, bool portrait) {
    const WindowBackend* backend = &chosen;
    windowProcedure.store(procedure);
    openFailure.clear();
    if (!backend->open(scale, portrait)) {
        if (openFailure.empty()) openFailure = "the window could not be made";
        activeBackend.store(&HEADLESS_BACKEND);
        return false;
    }
    activeBackend.store(backend);
    DeliverMessage(MsgCreate, 0, 0, 0);
    backend->show();
    return true;
}

void SetWindowOpenFailure(std::string why) { openFailure = std::move(why); }
std::string WindowOpenFailure() { return openFailure; }

int WindowRunLoop() {
    int code = Backend().runLoop();
    activeBackend.store(&HEADLESS_BACKEND);
    return code;
}

void WindowInvalidate() { Backend().invalidate(); }
void WindowSetRepaintHook(void (*paint)()) { repaintHook.store(paint); }
void WindowSetDrawHook(void (*draw)(SurfaceShower)) { drawHook.store(draw); }
void WindowSetKeyHook(int (*keyToIndex)(const char*)) { keyHook.store(keyToIndex); }
void WindowSetCommandHook(bool (*command)(int)) { commandHook.store(command); }

void WindowSetIcon(const Image* icon) {
    windowIcon.reset(ImageCopy(icon));
    Backend().iconChanged();
}

void WindowSetTitle(const std::string& title) {
    windowTitle = title;
    if (activeBackend.load() == SHOWN_BACKEND) SHOW_TITLE(title);
}

std::string WindowTitle() { return windowTitle; }

void WindowSetPanelWidth(int facePixels) {
    windowPanelWidth = facePixels;
    if (activeBackend.load() == SHOWN_BACKEND) SHOW_PANEL_WIDTH(facePixels);
}

int WindowPanelWidth() { return windowPanelWidth; }

void WindowShowPanel(const Image& panel) {
    if (activeBackend.load() == SHOWN_BACKEND) SHOW_PANEL(panel);
}

void PlatformSetTimer(int id, int periodMs) { Backend().setTimer(id, periodMs); }
void PlatformKillTimer(int id) { Backend().killTimer(id); }
void PlatformSleep(int ms) { Backend().sleep(ms); }
void PlatformRepaint() { Backend().repaint(); }
void PlatformRequestClose() { Backend().requestClose(); }
bool ClipboardSetText(const std::u16string& text) { return Backend().clipboardSet(text); }
bool ClipboardGetText(std::u16string& text) { return Backend().clipboardGet(text); }

// Turned, surface pixel (x, y) is shown at (SURFACE_HEIGHT - 1 - y, x) of the unscaled window:
// the surface's left edge, the display, becomes the top edge.
bool WindowPointToSurface(int windowX, int windowY, int scale, bool portrait, int& x, int& y) {
    if (windowX < 0 || windowY < 0 || scale < 1) return false;
    int column = windowX / scale, row = windowY / scale;
    if (portrait) {
        x = column;
        y = row;
    } else {
        x = row;
        y = SURFACE_HEIGHT - 1 - column;
    }
    return x >= 0 && y >= 0 && x < SURFACE_WIDTH && y < SURFACE_HEIGHT;
}

void SurfacePointToWindow(int x, int y, int scale, bool portrait, int& windowX, int& windowY) {
    windowX = (portrait ? x : SURFACE_HEIGHT - 1 - y) * scale;
    windowY = (portrait ? y : x) * scale;
}
