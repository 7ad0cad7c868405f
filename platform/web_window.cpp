// The page's canvas as the calculator's window. Messages arrive on the page's thread, which is
// the window thread: input through WebSend, timer ticks and paints through WebTick once per
// frame. Workers may start timers and repaint the surface at any time; the page shows the
// surface at its next frame. The clipboard is the in-memory one, filled by the page from the
// browser's clipboard before a paste and handed to the page on every copy; help opens the guide
// in a new tab.
#include "platform/web_window.h"

#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/utf.h"

namespace {

struct PageTimer {
    int periodMs;
    double dueMs;    // page clock of the next tick
    uint64_t order;  // when it was started: ticks due at the same time come in this order
};

struct PageTimers {
    std::mutex lock;  // guards the timers, never held across a message
    uint64_t started = 0;
    std::map<int, PageTimer> byId;
};
PageTimers timers;

// The picture the page shows.
struct PageFrame {
    std::atomic<bool> surfaceChanged{true};
    std::atomic<bool> portrait{false};
    std::vector<uint8_t> rgba;
    // The surface as the page shows it, taken by the face's painter while the surface holds
    // still.
    ImagePtr shownSurface;
};
PageFrame page;

// After the destroy message no timer ticks.
void DropTimers() {
    std::lock_guard<std::mutex> guard(timers.lock);
    timers.byId.clear();
}

// Every message may change the surface: the page shows it at its next frame.
void Deliver(int code, int x, int y, int timerId) {
    InlineDeliver(code, x, y, timerId);
    page.surfaceChanged = true;
}

bool Open(int, bool shownPortrait) {
    std::lock_guard<std::mutex> guard(timers.lock);
    timers.byId.clear();
    InlineOpen(DropTimers);
    page.portrait = shownPortrait;
    return true;
}

void Show() { Deliver(MsgPaint, 0, 0, 0); }
int RunLoop() { return 0; }  // the page's event loop runs the window

void SetTimer(int id, int periodMs) {
    std::lock_guard<std::mutex> guard(timers.lock);
    if (InlineDestroyed()) return;
    periodMs = std::max(periodMs, 1);
    timers.byId[id] = PageTimer{periodMs, emscripten_get_now() + periodMs, ++timers.started};
}

void KillTimer(int id) {
    std::lock_guard<std::mutex> guard(timers.lock);
    timers.byId.erase(id);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0))); }

void Repaint() {
    if (void (*paint)() = InstalledFace().repaint) paint();
    page.surfaceChanged = true;
}

// Every copy goes on to the page, which hands it to the browser's clipboard and says so when
// the browser refuses it.
bool ClipboardSet(const std::u16string& text) {
    MemoryClipboardSet(text);
    const std::string utf8 = Utf16ToUtf8(text);
    MAIN_THREAD_EM_ASM(
        {
            if (Module.clipboardCopied) Module.clipboardCopied(UTF8ToString($0));
        },
        utf8.c_str());
    return true;
}

void IconChanged() {}

}  // namespace

void WebShowTitle(const std::string& title) {
    MAIN_THREAD_EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
}

// clang-format off
const WindowBackend WEB_BACKEND = {
    Open,               // open
    Show,               // show
    RunLoop,            // runLoop
    InlineInvalidate,   // invalidate
    SetTimer,           // setTimer
    KillTimer,          // killTimer
    Sleep,              // sleep
    Repaint,            // repaint
    InlineRequestClose, // requestClose
    ClipboardSet,       // clipboardSet
    MemoryClipboardGet, // clipboardGet
    IconChanged,        // iconChanged
};
// clang-format on

void WebSend(int code, int x, int y, int timerId) {
    if (!InlineMessageInHand()) InlineFlushPaint();
    Deliver(code, x, y, timerId);
}

// Each tick is taken from the timers under the lock and delivered without it, so that the
// window procedure may start and stop timers; a timer stopped meanwhile does not tick.
void WebTick() {
    if (InlineMessageInHand()) return;
    InlineFlushPaint();
    const double now = emscripten_get_now();
    for (;;) {
        int id;
        {
            std::lock_guard<std::mutex> guard(timers.lock);
            auto first =
                std::min_element(timers.byId.begin(), timers.byId.end(), [](auto& a, auto& b) {
                    return a.second.dueMs != b.second.dueMs ? a.second.dueMs < b.second.dueMs
                                                            : a.second.order < b.second.order;
                });
            if (first == timers.byId.end() || first->second.dueMs > now) return;
            // A page held up (a background tab) ticks once, not once per period it missed.
            first->second.dueMs = std::max(first->second.dueMs + first->second.periodMs, now);
            id = first->first;
        }
        Deliver(MsgTimer, 0, 0, id);
    }
}

namespace {

void TakeShownSurface(const Image& surface) {
    // At the scale the face draws at: the picture has that many pixels per face pixel.
    page.shownSurface.reset(ImageAsShown(&surface, page.portrait, 1));
}

}  // namespace

const uint8_t* WebFrame(int& width, int& height) {
    if (!page.surfaceChanged.exchange(false)) return nullptr;
    void (*draw)(SurfaceShower) = InstalledFace().draw;
    if (!draw) return nullptr;
    draw(TakeShownSurface);  // the face's changes since the last frame, then the copy
    const ImagePtr shown = std::move(page.shownSurface);
    if (!shown) return nullptr;
    width = ImageWidth(shown.get());
    height = ImageHeight(shown.get());
    page.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PixelColor c = ImagePixel(shown.get(), x, y);
            uint8_t* out = &page.rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = static_cast<uint8_t>(RedOf(c));
            out[1] = static_cast<uint8_t>(GreenOf(c));
            out[2] = static_cast<uint8_t>(BlueOf(c));
            out[3] = 255;
        }
    }
    return page.rgba.data();
}

bool WebPointToSurface(int x, int y, int& surfaceX, int& surfaceY) {
    return WindowPointToSurface(x, y, 1, page.portrait, surfaceX, surfaceY);
}
bool WebClosed() { return InlineDestroyed(); }
void WebClipboardReceived(const std::u16string& text) { MemoryClipboardSet(text); }

// The guide lies beside the page; the anchor of the address is kept. A new tab that the browser
// blocks leaves nothing to report.
bool OpenHelpViewer(const std::string& address, const std::string&, void (*)()) {
    const size_t hash = address.find('#');
    const std::string anchor = hash == std::string::npos ? "" : address.substr(hash);
    MAIN_THREAD_EM_ASM({ window.open("Velloran.htm" + UTF8ToString($0), "_blank", "noopener"); },
                       anchor.c_str());
    return true;
}

// The page writes and reads no PNG files: its screenshots are the canvas's, and its pictures
// are built in at scale 1 as BMP files (the larger scales, kept as PNG, stay on the desktop).
bool EncodePng(const Image*, std::vector<uint8_t>&) { return false; }
bool WritePng(const Image*, const std::string&) { return false; }
Image* ImageFromPng(const std::string&) { return nullptr; }
bool IsPng(const uint8_t*, size_t) { return false; }
Image* ImageFromPalettePng(const uint8_t*, size_t) { return nullptr; }

void WebSurfaceChanged() { page.surfaceChanged = true; }
