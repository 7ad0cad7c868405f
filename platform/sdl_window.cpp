// The desktop window, on SDL2. Implemented: the 240 x 294 surface shown scaled by an integer
// factor and turned 90 degrees clockwise (the display on top, read left to right) or unturned;
// mouse buttons as stylus messages at the surface point under the pointer; the physical keyboard
// pressing face keys by the X names of its keys, and Alt held showing the keyboard map; Ctrl+C,
// Ctrl+V, F1, Ctrl+Q and the close button as window commands; timers by id from any thread whose
// ticks arrive on the window thread; invalidation and a worker's repaint presented by the window
// thread only; the desktop clipboard; the icon; the raise request of a second start.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/utf.h"

namespace {

// The window thread's own events, posted by other threads or by itself.
enum SdlEventCode : int32_t {
    EventTimerTick = 0,  // data1: the timer id, data2: its generation
    EventPaint = 1,      // WindowInvalidate: a MsgPaint, then present
    EventPresent = 2,    // a worker has repainted the surface: present it
    EventClose = 3,      // a close request from another thread
    EventRaise = 4,      // a second start on our state file asks for the window
    EventTerminate = 5,  // SIGTERM, SIGINT or SIGHUP: close as Ctrl+Q does
};

struct SdlTimer {
    SDL_TimerID sdlId;
    uint32_t generation;  // a tick of an earlier start of the same id is dropped
    bool tickPending;     // a tick is on its way: ticks do not pile up behind a busy window
};

// Who holds the face like a stylus: one press at a time, from the mouse or a key.
enum Stylus { StylusNone, StylusMouse, StylusKey };

// Keys that type no character, or whose character is not the point (the keypad's), by their
// key code, with the name X gives their keysym. Keys that type a character are named after it
// (KeysymNameOfCharacter) once the character arrives.
struct NamedKey {
    SDL_Keycode key;
    const char* name;
};
// clang-format off
const NamedKey NAMED_KEYS[] = {
    // key               X keysym name   row
    {SDLK_RETURN,        "Return"},      // 0
    {SDLK_KP_ENTER,      "KP_Enter"},    // 1
    {SDLK_BACKSPACE,     "BackSpace"},   // 2
    {SDLK_ESCAPE,        "Escape"},      // 3
    {SDLK_DELETE,        "Delete"},      // 4
    {SDLK_INSERT,        "Insert"},      // 5
    {SDLK_TAB,           "Tab"},         // 6
    {SDLK_HOME,          "Home"},        // 7
    {SDLK_END,           "End"},         // 8
    {SDLK_PAGEUP,        "Prior"},       // 9
    {SDLK_PAGEDOWN,      "Next"},        // 10
    {SDLK_UP,            "Up"},          // 11
    {SDLK_DOWN,          "Down"},        // 12
    {SDLK_LEFT,          "Left"},        // 13
    {SDLK_RIGHT,         "Right"},       // 14
    {SDLK_F2,            "F2"},          // 15
    {SDLK_F3,            "F3"},          // 16
    {SDLK_F4,            "F4"},          // 17
    {SDLK_F5,            "F5"},          // 18
    {SDLK_F6,            "F6"},          // 19
    {SDLK_F7,            "F7"},          // 20
    {SDLK_F8,            "F8"},          // 21
    {SDLK_F9,            "F9"},          // 22
    {SDLK_F10,           "F10"},         // 23
    {SDLK_F11,           "F11"},         // 24
    {SDLK_F12,           "F12"},         // 25
    {SDLK_KP_0,          "KP_0"},        // 26
    {SDLK_KP_1,          "KP_1"},        // 27
    {SDLK_KP_2,          "KP_2"},        // 28
    {SDLK_KP_3,          "KP_3"},        // 29
    {SDLK_KP_4,          "KP_4"},        // 30
    {SDLK_KP_5,          "KP_5"},        // 31
    {SDLK_KP_6,          "KP_6"},        // 32
    {SDLK_KP_7,          "KP_7"},        // 33
    {SDLK_KP_8,          "KP_8"},        // 34
    {SDLK_KP_9,          "KP_9"},        // 35
    {SDLK_KP_PERIOD,     "KP_Decimal"},  // 36
    {SDLK_KP_COMMA,      "KP_Separator"},// 37
    {SDLK_KP_PLUS,       "KP_Add"},      // 38
    {SDLK_KP_MINUS,      "KP_Subtract"}, // 39
    {SDLK_KP_MULTIPLY,   "KP_Multiply"}, // 40
    {SDLK_KP_DIVIDE,     "KP_Divide"},   // 41
};
// clang-format on
static_assert(std::size(NAMED_KEYS) == 42);

// Ctrl with a key, and plain function keys: the window commands.
struct CommandKey {
    SDL_Keycode key;
    bool control;
    int shift;  // 1 with Shift, 0 without, -1 either
    int command;
};
// clang-format off
const CommandKey COMMAND_KEYS[] = {
    // key          Ctrl    Shift  command             row
    {SDLK_c,        true,   0,     CommandCopy},       // 0
    {SDLK_v,        true,   -1,    CommandPaste},      // 1
    {SDLK_F1,       false,  -1,    CommandHelp},       // 2
    {SDLK_q,        true,   -1,    CommandQuit},       // 3
    {SDLK_PLUS,     true,   -1,    CommandLarger},     // 4
    {SDLK_EQUALS,   true,   -1,    CommandLarger},     // 5: Ctrl++ without the Shift the + needs
    {SDLK_KP_PLUS,  true,   -1,    CommandLarger},     // 6
    {SDLK_MINUS,    true,   -1,    CommandSmaller},    // 7
    {SDLK_KP_MINUS, true,   -1,    CommandSmaller},    // 8
    {SDLK_z,        true,   0,     CommandUndo},       // 9
    {SDLK_z,        true,   1,     CommandRedo},       // 10
    {SDLK_y,        true,   -1,    CommandRedo},       // 11
    {SDLK_t,        true,   -1,    CommandTape},       // 12
    {SDLK_a,        true,   -1,    CommandSchedule},   // 13
    {SDLK_d,        true,   -1,    CommandDiagram},    // 14
    {SDLK_c,        true,   1,     CommandCopyTape},   // 15
    {SDLK_x,        true,   1,     CommandClearTape},  // 16
    {SDLK_s,        true,   1,     CommandSaveTape},   // 17
};
// clang-format on
static_assert(std::size(COMMAND_KEYS) == 18);

// Holding Alt shows the keyboard map on the face.
bool IsAlt(SDL_Keycode key) { return key == SDLK_LALT || key == SDLK_RALT; }

// Timers, guarded by their own lock (SDL calls the tick callback on its timer thread). Never
// destroyed: when a lost display ends the process by exit(), SDL's timer thread still runs.
struct SdlTimers {
    std::mutex lock;
    std::map<int, SdlTimer> byId;
    uint32_t generations = 0;
    bool open = false;
};
SdlTimers& timers = *new SdlTimers;

// The window, used on the window thread only.
struct SdlView {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int scale = 2;
    bool portrait = false;
    int width = 0, height = 0;            // the shown picture in face pixels
    int frameWidth = 0, frameHeight = 0;  // the shown picture in surface pixels: the texture
    int panelWidth = 0;                   // face pixels of the panel beside the face, 0 without
    int frameFaceWidth = 0;       // surface pixels of the face in the frame, the panel after
    std::vector<uint32_t> frame;  // ARGB
    bool needPresent = false;
    bool quit = false;
    Stylus stylus = StylusNone;
    SDL_Scancode heldKey = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode typingKey = SDL_SCANCODE_UNKNOWN;  // pressed, its character not yet seen
    bool typingShift = false;                       // Shift was held as it was pressed
    bool keyMapShown = false;
    int messagesInHand = 0;  // messages the window thread is handling, nested ones counted
};
SdlView view;

// What other threads read and write: the window thread's events they post.
struct SdlPosts {
    std::atomic<uint32_t> eventType{0};
    std::atomic<std::thread::id> windowThread{};
    std::atomic<bool> paintPosted{false};
    std::atomic<bool> presentPosted{false};
    std::atomic<bool> closeRequested{false};
};
SdlPosts posts;

bool OnWindowThread() { return std::this_thread::get_id() == posts.windowThread.load(); }

void Post(int32_t code, int id = 0, uint32_t generation = 0) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = posts.eventType;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    event.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(generation));
    SDL_PushEvent(&event);
}

// Called on the single-instance watcher's thread.
void PostRaise() { Post(EventRaise); }
// Called on the termination signals' watcher thread.
void PostTerminate() { Post(EventTerminate); }

void Deliver(int code, int x, int y, int timerId) {
    ++view.messagesInHand;
    DeliverMessage(code, x, y, timerId);
    --view.messagesInHand;
    view.needPresent = true;
}

// ---------------------------------------------------------------- presenting

// A texture for a surface of another size (the face draws at another scale).
bool ResizeFrame(int width, int height) {
    SDL_Texture* resized = SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!resized) return false;
    if (view.texture) SDL_DestroyTexture(view.texture);
    view.texture = resized;
    view.frameWidth = width;
    view.frameHeight = height;
    view.frame.assign(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    return true;
}

// The surface turned for the window into the frame, while the face's painter holds the surface
// still; false when no frame of its size could be made. Only the surface rows that differ from
// the ones last taken (kept in taken.surface) are turned again; taken.changed is the part of the
// frame they cover, for the texture's update. On the window thread.
struct TakenFrame {
    bool done = false;
    std::vector<PixelColor> surface;  // the surface as last turned into the frame
    bool portrait = false;
    SDL_Rect changed = {0, 0, 0, 0};
};
TakenFrame taken;

uint32_t FrameColor(PixelColor color) {
    return 0xFF000000u | (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color);
}

void TakeFrame(const Image& surface) {
    const int faceWidth = view.portrait ? surface.width : surface.height;
    const int width = faceWidth + view.panelWidth * (surface.width / SURFACE_WIDTH);
    const int height = view.portrait ? surface.height : surface.width;
    const bool sameFrame = width == view.frameWidth && height == view.frameHeight;
    taken.done = sameFrame || ResizeFrame(width, height);
    taken.changed = {0, 0, 0, 0};
    if (!taken.done) return;
    view.frameFaceWidth = faceWidth;
    const size_t size = static_cast<size_t>(surface.width) * surface.height;
    if (!sameFrame || taken.portrait != view.portrait || taken.surface.size() != size ||
        surface.hasPalette) {
        taken.surface.assign(size, 0);
        taken.portrait = view.portrait;
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                PixelColor color = PixelAt(surface, x, y);
                if (!surface.hasPalette)
                    taken.surface[static_cast<size_t>(y) * surface.width + x] = color;
                int column = view.portrait ? x : surface.height - 1 - y;
                int row = view.portrait ? y : x;
                view.frame[static_cast<size_t>(row) * view.frameWidth + column] = FrameColor(color);
            }
        }
        taken.changed = {0, 0, view.frameWidth, view.frameHeight};
        if (surface.hasPalette) taken.surface.clear();
        return;
    }
    int first = surface.height, last = -1;
    for (int y = 0; y < surface.height; ++y) {
        const PixelColor* now = &surface.pixels[static_cast<size_t>(y) * surface.width];
        PixelColor* before = &taken.surface[static_cast<size_t>(y) * surface.width];
        if (std::memcmp(now, before, surface.width * sizeof(PixelColor)) == 0) continue;
        std::memcpy(before, now, surface.width * sizeof(PixelColor));
        first = std::min(first, y);
        last = y;
        for (int x = 0; x < surface.width; ++x) {
            int column = view.portrait ? x : surface.height - 1 - y;
            int row = view.portrait ? y : x;
            view.frame[static_cast<size_t>(row) * view.frameWidth + column] = FrameColor(now[x]);
        }
    }
    if (last < first) return;
    // Surface rows first..last are frame rows in portrait, frame columns turned otherwise.
    taken.changed =
        view.portrait ? SDL_Rect{0, first, view.frameWidth, last - first + 1}
                      : SDL_Rect{surface.height - 1 - last, 0, last - first + 1, view.frameHeight};
}

// The panel's picture beside the face in the frame just taken.
void TakePanel(const Image& panel) {
    if (!taken.done || view.panelWidth == 0) return;
    const int width = std::min(panel.width, view.frameWidth - view.frameFaceWidth);
    const int height = std::min(panel.height, view.frameHeight);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PixelColor color = PixelAt(panel, x, y);
            view.frame[static_cast<size_t>(y) * view.frameWidth + view.frameFaceWidth + x] =
                FrameColor(color);
        }
    }
    // The panel is drawn anew with every frame: the texture takes the whole of it.
    taken.changed = {0, 0, view.frameWidth, view.frameHeight};
}

// The surface, brought up to date by the face's painter and turned for the window, into the
// texture. The renderer stretches the texture over the window when the surface is drawn at a
// smaller scale than the window's.
void Present() {
    view.needPresent = false;
    void (*draw)(SurfaceShower) = InstalledFace().draw;
    taken.done = false;
    if (draw) draw(TakeFrame);
    if (!taken.done) return;
    if (taken.changed.w > 0 && taken.changed.h > 0)
        SDL_UpdateTexture(
            view.texture, &taken.changed,
            &view.frame[static_cast<size_t>(taken.changed.y) * view.frameWidth + taken.changed.x],
            view.frameWidth * 4);
    SDL_RenderClear(view.renderer);
    SDL_RenderCopy(view.renderer, view.texture, nullptr, nullptr);
    SDL_RenderPresent(view.renderer);
}

void ApplyIcon() {
    const Image* icon = WindowIcon();
    if (!view.window || !icon) return;
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormat(0, icon->width, icon->height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) return;
    SDL_LockSurface(picture);
    for (int y = 0; y < icon->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture->pixels) +
                                                static_cast<ptrdiff_t>(y) * picture->pitch);
        for (int x = 0; x < icon->width; ++x) {
            PixelColor color = PixelAt(*icon, x, y);
            uint32_t alpha = color == 0x000000FF ? 0 : 0xFF000000u;
            row[x] = alpha | (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color);
        }
    }
    SDL_UnlockSurface(picture);
    SDL_SetWindowIcon(view.window, picture);
    SDL_FreeSurface(picture);
}

// ---------------------------------------------------------------- input

// The surface point under a window point, through the window's real size (a window manager
// may have made it larger than asked).
bool SurfacePoint(int windowX, int windowY, int& x, int& y) {
    int width = 0, height = 0;
    SDL_GetWindowSize(view.window, &width, &height);
    if (width <= 0 || height <= 0) return false;
    int scaledX = static_cast<int>(static_cast<int64_t>(windowX) * (view.width + view.panelWidth) *
                                   view.scale / width);
    if (scaledX >= view.width * view.scale) return false;  // on the panel, beside the face
    int scaledY =
        static_cast<int>(static_cast<int64_t>(windowY) * view.height * view.scale / height);
    return WindowPointToSurface(scaledX, scaledY, view.scale, view.portrait, x, y);
}

void PressKey(const std::string& name, SDL_Scancode scancode) {
    int (*keyToIndex)(const char*) = InstalledFace().keyToIndex;
    if (view.stylus != StylusNone || name.empty() || !keyToIndex) return;
    const int index = keyToIndex(name.c_str());
    if (index < 0) return;
    view.stylus = StylusKey;
    view.heldKey = scancode;
    Deliver(MsgKeyDown, index, 0, 0);
}

void ShowKeyMap(bool shown) {
    if (shown == view.keyMapShown) return;
    view.keyMapShown = shown;
    Deliver(MsgShowKeyMap, shown ? 1 : 0, 0, 0);
}

void ReleaseKey() {
    if (view.stylus != StylusKey) return;
    view.stylus = StylusNone;
    Deliver(MsgKeyUp, 0, 0, 0);
}

void RequestClose();

// The largest whole scale whose window, with its frame, fits the usable area of the screen the
// window is on (at least 1).
// The usable area of the window's screen less the window's frame; false when SDL cannot tell.
bool RoomOnScreen(SDL_Rect& room) {
    const int display = SDL_GetWindowDisplayIndex(view.window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &room) != 0 || room.w <= 0 ||
        room.h <= 0)
        return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(view.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    room = {room.x + left, room.y + top, room.w - left - right, room.h - top - bottom};
    return true;
}

int LargestScaleOnScreen() {
    SDL_Rect room;
    if (!RoomOnScreen(room)) return MAX_SURFACE_SCALE;
    return std::clamp(std::min(room.w / (view.width + view.panelWidth), room.h / view.height), 1,
                      MAX_SURFACE_SCALE);
}

// A window grown at its place may reach past the screen's right or lower edge: it moves back
// onto the screen, as far as it fits.
void KeepOnScreen() {
    SDL_Rect room;
    if (!RoomOnScreen(room)) return;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(view.window, &x, &y);
    SDL_GetWindowSize(view.window, &width, &height);
    const int keptX = std::max(room.x, std::min(x, room.x + room.w - width));
    const int keptY = std::max(room.y, std::min(y, room.y + room.h - height));
    if (keptX != x || keptY != y) SDL_SetWindowPosition(view.window, keptX, keptY);
}

// The window at another scale; the face then draws itself at that size. A larger one stops at
// the screen's edge, and the face says so.
void Rescale(int scale) {
    if (scale > view.scale && scale > LargestScaleOnScreen()) {
        Deliver(MsgScaleLimit, LargestScaleOnScreen(), 0, 0);
        return;
    }
    if (scale < 1 || scale > MAX_SURFACE_SCALE || scale == view.scale) return;
    view.scale = scale;
    SDL_SetWindowSize(view.window, (view.width + view.panelWidth) * scale, view.height * scale);
    KeepOnScreen();
    Deliver(MsgScale, scale, 1, 0);
}

void Command(int command) {
    bool (*hook)(int) = InstalledFace().command;
    view.needPresent = true;
    if (hook && hook(command)) return;
    if (command == CommandHelp) Deliver(MsgHelp, 0, 0, 0);
    if (command == CommandQuit) RequestClose();
    if (command == CommandLarger) Rescale(view.scale + 1);
    if (command == CommandSmaller) Rescale(view.scale - 1);
}

void KeyDown(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    if (IsAlt(key.keysym.sym)) ShowKeyMap(true);
    bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    const int shifted = (key.keysym.mod & KMOD_SHIFT) != 0 ? 1 : 0;
    for (const CommandKey& row : COMMAND_KEYS) {
        if (row.key == key.keysym.sym && row.control == control &&
            (row.shift < 0 || row.shift == shifted)) {
            Command(row.command);
            return;
        }
    }
    // The right Alt stays free: on many layouts it is AltGr, which types characters.
    if (control || (key.keysym.mod & (KMOD_LALT | KMOD_GUI)) != 0) return;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    for (const NamedKey& row : NAMED_KEYS) {
        if (row.key == key.keysym.sym) {
            PressKey(std::string(shift ? "shift+" : "") + row.name, key.keysym.scancode);
            return;
        }
    }
    view.typingKey = key.keysym.scancode;  // its character follows as text input
    view.typingShift = shift;
}

void TextTyped(const char* text) {
    SDL_Scancode scancode = view.typingKey;
    view.typingKey = SDL_SCANCODE_UNKNOWN;
    if (scancode == SDL_SCANCODE_UNKNOWN) return;
    const std::u16string typed = Utf8ToUtf16(text);
    if (typed.size() != 1) return;
    PressKey(KeysymNameOfTyped(typed[0], view.typingShift), scancode);
}

void KeyUp(const SDL_KeyboardEvent& key) {
    if (IsAlt(key.keysym.sym) && (SDL_GetModState() & KMOD_ALT) == 0) ShowKeyMap(false);
    if (key.keysym.scancode == view.typingKey) view.typingKey = SDL_SCANCODE_UNKNOWN;
    if (view.stylus == StylusKey && key.keysym.scancode == view.heldKey) ReleaseKey();
}

void MouseButton(const SDL_MouseButtonEvent& button, bool down) {
    if (button.button != SDL_BUTTON_LEFT) return;
    int x = -1, y = -1;
    bool onSurface = SurfacePoint(button.x, button.y, x, y);
    if (down) {
        if (view.stylus != StylusNone || !onSurface) return;
        view.stylus = StylusMouse;
        Deliver(MsgStylusDown, x, y, 0);
    } else if (view.stylus == StylusMouse) {
        view.stylus = StylusNone;
        Deliver(MsgStylusUp, x, y, 0);
    }
}

void TimerTick(int id, uint32_t generation) {
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        auto found = timers.byId.find(id);
        if (found == timers.byId.end() || found->second.generation != generation) return;
        found->second.tickPending = false;
    }
    Deliver(MsgTimer, 0, 0, id);
}

void OwnEvent(const SDL_UserEvent& event) {
    switch (event.code) {
    case EventTimerTick:
        TimerTick(static_cast<int>(reinterpret_cast<intptr_t>(event.data1)),
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.data2)));
        break;
    case EventPaint:
        posts.paintPosted = false;
        Deliver(MsgPaint, 0, 0, 0);
        break;
    case EventPresent:
        posts.presentPosted = false;
        view.needPresent = true;
        break;
    case EventRaise:
        SDL_RestoreWindow(view.window);
        SDL_RaiseWindow(view.window);
        break;
    case EventClose:
        Deliver(MsgDestroy, 0, 0, 0);
        view.quit = true;
        break;
    case EventTerminate: Command(CommandQuit); break;
    default: break;
    }
}

void HandleEvent(const SDL_Event& event) {
    if (event.type == posts.eventType) {
        OwnEvent(event.user);
        return;
    }
    switch (event.type) {
    case SDL_QUIT: Command(CommandQuit); break;
    case SDL_KEYDOWN: KeyDown(event.key); break;
    case SDL_KEYUP: KeyUp(event.key); break;
    case SDL_TEXTINPUT: TextTyped(event.text.text); break;
    case SDL_MOUSEBUTTONDOWN: MouseButton(event.button, true); break;
    case SDL_MOUSEBUTTONUP: MouseButton(event.button, false); break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        taken.surface.clear();  // the texture may have lost its pixels: the next frame is whole
        view.needPresent = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            ReleaseKey();
            ShowKeyMap(false);
        }
        view.needPresent = true;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- the backend

// With no display SDL falls back to drivers that draw into memory only: a window there would
// be one nobody sees, so the calculator takes them for no display at all.
bool ShowsOnAScreen(const char* driver) {
    if (!driver) return false;
    for (const char* invisible : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, invisible) == 0) return false;
    return true;
}

// SDL calls this on its timer thread; the tick travels to the window thread as an event.
Uint32 TimerCallback(Uint32 interval, void* param) {
    static_assert(sizeof(uintptr_t) >= 8, "a timer's id and generation share one pointer");
    auto packed = reinterpret_cast<uintptr_t>(param);
    int id = static_cast<int32_t>(static_cast<uint32_t>(packed));
    auto generation = static_cast<uint32_t>(packed >> 32);
    std::lock_guard<std::mutex> guard(timers.lock);
    auto found = timers.byId.find(id);
    if (!timers.open || found == timers.byId.end() || found->second.generation != generation)
        return 0;
    if (!found->second.tickPending) {
        found->second.tickPending = true;
        Post(EventTimerTick, id, generation);
    }
    return interval;
}

// The largest whole scale whose window takes at most two thirds of the screen's width and
// height (at least 1).
int FittingScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 2;
    const int scale = std::min(2 * usable.w / 3 / view.width, 2 * usable.h / 3 / view.height);
    return std::clamp(scale, 1, MAX_SURFACE_SCALE);
}

bool Open(int scale, bool portrait) {
    if (view.window) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A click that gives the window the focus presses its key too. SDL drops a click that it
    // handles within 10 ms of the focus, which also drops the first clicks on a window that
    // was busy when they came (both are handled together then).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The software renderer draws into the display's own framebuffer: no OpenGL window and no
    // graphics driver is loaded at all (without these hints SDL makes the window an OpenGL one).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Outside a Wayland session SDL's Wayland probe can only fail, and it says so on standard
    // error ("XDG_RUNTIME_DIR is invalid", over SSH): it is left out then. SDL_VIDEODRIVER in
    // the environment still decides when it is set.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        SetWindowOpenFailure(std::string("SDL: ") + SDL_GetError());
        return false;
    }
    if (!ShowsOnAScreen(SDL_GetCurrentVideoDriver())) {
        // SDL found no display that answers and fell back to one that draws into memory, or
        // the environment chose such a driver itself.
        const char* x = std::getenv("DISPLAY");
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        std::string why = "no display is set";
        if (asked && *asked)
            why = std::string("SDL_VIDEODRIVER=") + asked + " picks the driver " +
                  SDL_GetCurrentVideoDriver() + ", which shows no window";
        else if (x && *x)
            why = std::string("the X display ") + x + " does not answer";
        else if (wayland && *wayland)
            why = std::string("the Wayland display ") + wayland + " does not answer";
        SetWindowOpenFailure(why);
        SDL_Quit();
        return false;
    }
    uint32_t type = SDL_RegisterEvents(1);
    view.portrait = portrait;
    view.panelWidth = 0;
    view.width = view.frameWidth = portrait ? SURFACE_WIDTH : SURFACE_HEIGHT;
    view.height = view.frameHeight = portrait ? SURFACE_HEIGHT : SURFACE_WIDTH;
    view.scale = scale == 0 ? FittingScale() : scale;
    if (type != static_cast<uint32_t>(-1))
        view.window =
            SDL_CreateWindow("Velloran", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             view.width * view.scale, view.height * view.scale, SDL_WINDOW_HIDDEN);
    if (view.window) {
        // A picture of a few hundred pixels needs no graphics driver: the software renderer
        // works on every display, and no driver threads run beside the calculator's own.
        view.renderer = SDL_CreateRenderer(view.window, -1, SDL_RENDERER_SOFTWARE);
        if (!view.renderer) view.renderer = SDL_CreateRenderer(view.window, -1, 0);
    }
    if (view.renderer)
        view.texture =
            SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              view.frameWidth, view.frameHeight);
    if (!view.texture) {
        SetWindowOpenFailure(std::string("SDL: ") + SDL_GetError());
        if (view.renderer) SDL_DestroyRenderer(view.renderer);
        if (view.window) SDL_DestroyWindow(view.window);
        view.renderer = nullptr;
        view.window = nullptr;
        SDL_Quit();
        return false;
    }
    posts.eventType = type;
    view.frame.assign(static_cast<size_t>(view.frameWidth) * view.frameHeight, 0xFFFFFFFFu);
    posts.windowThread = std::this_thread::get_id();
    view.needPresent = false;
    view.quit = false;
    view.stylus = StylusNone;
    view.typingKey = SDL_SCANCODE_UNKNOWN;
    view.keyMapShown = false;
    posts.paintPosted = false;
    posts.presentPosted = false;
    posts.closeRequested = false;
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        timers.open = true;
    }
    ApplyIcon();
    SDL_StartTextInput();
    WatchRaiseRequests(PostRaise);
    WatchTerminationRequests(PostTerminate);
    return true;
}

// The face first draws itself at the window's scale.
void Show() {
    Deliver(MsgScale, view.scale, 0, 0);
    Deliver(MsgPaint, 0, 0, 0);
    Present();
    SDL_ShowWindow(view.window);
}

void Close() {
    StopWatchingRaiseRequests();
    StopWatchingTerminationRequests();
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        timers.open = false;
        for (auto& [id, timer] : timers.byId) SDL_RemoveTimer(timer.sdlId);
        timers.byId.clear();
    }
    posts.windowThread = std::thread::id();
    SDL_DestroyTexture(view.texture);
    SDL_DestroyRenderer(view.renderer);
    SDL_DestroyWindow(view.window);
    view.texture = nullptr;
    view.renderer = nullptr;
    view.window = nullptr;
    SDL_Quit();
}

// Sleeps until an event comes (a second start's raise request arrives as one); presents once
// the events at hand are handled.
int RunLoop() {
    if (!view.window) return 0;
    while (!view.quit) {
        SDL_Event event;
        if (SDL_WaitEvent(&event)) {
            HandleEvent(event);
            while (!view.quit && SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (!view.quit && view.needPresent) Present();
    }
    Close();
    return 0;
}

void Invalidate() {
    if (!posts.paintPosted.exchange(true)) Post(EventPaint);
}

void SetTimer(int id, int periodMs) {
    std::lock_guard<std::mutex> guard(timers.lock);
    if (!timers.open) return;
    auto found = timers.byId.find(id);
    if (found != timers.byId.end()) SDL_RemoveTimer(found->second.sdlId);
    uint32_t generation = ++timers.generations;
    uintptr_t packed = (static_cast<uintptr_t>(generation) << 32) | static_cast<uint32_t>(id);
    SDL_TimerID sdlId = SDL_AddTimer(static_cast<Uint32>(periodMs < 1 ? 1 : periodMs),
                                     TimerCallback, reinterpret_cast<void*>(packed));
    if (sdlId == 0) {
        timers.byId.erase(id);
        return;
    }
    timers.byId[id] = SdlTimer{sdlId, generation, false};
}

void KillTimer(int id) {
    std::lock_guard<std::mutex> guard(timers.lock);
    auto found = timers.byId.find(id);
    if (found == timers.byId.end()) return;
    SDL_RemoveTimer(found->second.sdlId);
    timers.byId.erase(found);
}

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A worker marks the surface as changed; only the window thread paints and shows it.
void Repaint() {
    if (void (*paint)() = InstalledFace().repaint) paint();
    if (OnWindowThread())
        view.needPresent = true;
    else if (!posts.presentPosted.exchange(true))
        Post(EventPresent);
}

void RequestClose() {
    if (posts.closeRequested.exchange(true)) return;
    // From another thread, or from inside a message (the OFF key), whose handler holds the
    // machine's guard: the destroy message comes after it, from the loop.
    if (!OnWindowThread() || view.messagesInHand > 0) {
        Post(EventClose);
        return;
    }
    Deliver(MsgDestroy, 0, 0, 0);
    view.quit = true;
}

bool ClipboardSet(const std::u16string& text) {
    return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
}

bool ClipboardGet(std::u16string& text) {
    if (!SDL_HasClipboardText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    std::u16string converted = Utf8ToUtf16(utf8);
    SDL_free(utf8);
    if (converted.empty()) return false;
    text = converted;
    return true;
}

void IconChanged() {
    if (OnWindowThread()) ApplyIcon();
}

}  // namespace

void SdlShowPanel(const Image& panel) { TakePanel(panel); }

void SdlSetPanelWidth(int facePixels) {
    if (facePixels == view.panelWidth || facePixels < 0) return;
    view.panelWidth = facePixels;
    if (!view.window) return;
    SDL_SetWindowSize(view.window, (view.width + view.panelWidth) * view.scale,
                      view.height * view.scale);
    KeepOnScreen();
    view.needPresent = true;
}

void SdlShowTitle(const std::string& title) {
    if (view.window) SDL_SetWindowTitle(view.window, title.c_str());
}

// clang-format off
const WindowBackend SDL_BACKEND = {
    Open,               // open
    Show,               // show
    RunLoop,            // runLoop
    Invalidate,         // invalidate
    SetTimer,           // setTimer
    KillTimer,          // killTimer
    Sleep,              // sleep
    Repaint,            // repaint
    RequestClose,       // requestClose
    ClipboardSet,       // clipboardSet
    ClipboardGet,       // clipboardGet
    IconChanged,        // iconChanged
};
// clang-format on
