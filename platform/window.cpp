// The window calls of the calculator, sent to the backend that is open: SDL2 for the desktop
// window, headless for tests and batch mode (also when no window is open yet). Holds the state
// both share: the face's hooks, the icon, the title and the panel's width.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/image.h"

namespace {

// What every backend shares.
struct WindowShared {
    std::atomic<const WindowBackend*> backend{&HEADLESS_BACKEND};  // the one open
    std::mutex faceLock;  // guards face: installed on one thread, read on any
    WindowFace face = {};
    std::string openFailure;  // written and read by the thread that opens windows
    ImagePtr icon;
    std::string title = "Velloran";  // used on the window thread
    int panelWidth = 0;              // likewise
};
WindowShared shared;

const WindowBackend& Backend() { return *shared.backend.load(); }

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

void WindowSetFace(const WindowFace& face) {
    std::lock_guard<std::mutex> guard(shared.faceLock);
    shared.face = face;
}

WindowFace InstalledFace() {
    std::lock_guard<std::mutex> guard(shared.faceLock);
    return shared.face;
}

void DeliverMessage(int code, int x, int y, int timerId) {
    if (WindowProcedure procedure = InstalledFace().procedure) procedure(code, x, y, timerId);
}

const Image* WindowIcon() { return shared.icon.get(); }

bool WindowOpen(bool headless, int scale, bool portrait) {
    // 0 asks the desktop window to fit the screen; the headless window has no screen.
    if (scale < (headless ? 1 : 0) || scale > MAX_SURFACE_SCALE) {
        shared.openFailure = "scale " + std::to_string(scale) + " is out of range";
        return false;
    }
    return OpenBackend(headless ? HEADLESS_BACKEND : *SHOWN_BACKEND, scale, portrait);
}

bool OpenBackend(const WindowBackend& chosen, int scale, bool portrait) {
    const WindowBackend* backend = &chosen;
    shared.openFailure.clear();
    if (!backend->open(scale, portrait)) {
        if (shared.openFailure.empty()) shared.openFailure = "the window could not be made";
        shared.backend.store(&HEADLESS_BACKEND);
        return false;
    }
    shared.backend.store(backend);
    DeliverMessage(MsgCreate, 0, 0, 0);
    backend->show();
    return true;
}

void SetWindowOpenFailure(std::string why) { shared.openFailure = std::move(why); }
std::string WindowOpenFailure() { return shared.openFailure; }

int WindowRunLoop() {
    int code = Backend().runLoop();
    shared.backend.store(&HEADLESS_BACKEND);
    return code;
}

void WindowInvalidate() { Backend().invalidate(); }

void WindowSetIcon(const Image* icon) {
    shared.icon.reset(ImageCopy(icon));
    Backend().iconChanged();
}

void WindowSetTitle(const std::string& title) {
    shared.title = title;
    if (shared.backend.load() == SHOWN_BACKEND) SHOW_TITLE(title);
}

std::string WindowTitle() { return shared.title; }

void WindowSetPanelWidth(int facePixels) {
    shared.panelWidth = facePixels;
    if (shared.backend.load() == SHOWN_BACKEND) SHOW_PANEL_WIDTH(facePixels);
}

int WindowPanelWidth() { return shared.panelWidth; }

void WindowShowPanel(const Image& panel) {
    if (shared.backend.load() == SHOWN_BACKEND) SHOW_PANEL(panel);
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
