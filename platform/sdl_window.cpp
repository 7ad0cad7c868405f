// The desktop window, on SDL2. Implemented: the 240 x 294 surface shown scaled by an integer
// factor and turned 90 degrees clockwise (the display on top, read left to right) or unturned;
// mouse buttons as stylus messages at the surface point under the pointer; the physical keyboard
// pressing face keys; Ctrl+C, Ctrl+V, F1, Ctrl+Q and the close button as window commands; timers
// by id from any thread whose ticks arrive on the window thread; invalidation and a worker's
// repaint presented by the window thread only; the desktop clipboard; the icon; the raise
// request of a second start.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/utf.h"
#include "platform/image.h"

namespace {

// The window thread's own events, posted by other threads or by itself.
enum SdlEventCode : int32_t {
    EventTimerTick = 0,  // data1: the timer id, data2: its generation
    EventPaint = 1,      // WindowInvalidate: a MsgPaint, then present
    EventPresent = 2,    // a worker has repainted the surface: present it
    EventClose = 3,      // a close request from another thread
};

struct SdlTimer {
    SDL_TimerID sdlId;
    uint32_t generation;  // a tick of an earlier start of the same id is dropped
    bool tickPending;     // a tick is on its way: ticks do not pile up behind a busy window
};

// Who holds the face like a stylus: one press at a time, from the mouse or a key.
enum Stylus { StylusNone, StylusMouse, StylusKey };

// Keys that press a face key, by the character they type: the batch mode's key tokens.
struct TypedKey {
    char character;
    const char* token;
};
// clang-format off
const TypedKey TYPED_KEYS[] = {
    // typed  key token
    {'0',     "0"},
    {'1',     "1"},
    {'2',     "2"},
    {'3',     "3"},
    {'4',     "4"},
    {'5',     "5"},
    {'6',     "6"},
    {'7',     "7"},
    {'8',     "8"},
    {'9',     "9"},
    {'.',     "."},
    {'+',     "+"},
    {'-',     "-"},
    {'*',     "*"},
    {'/',     "/"},
    {'f',     "f"},
    {'F',     "f"},
    {'g',     "g"},
    {'G',     "g"},
};
// clang-format on
static_assert(std::size(TYPED_KEYS) == 19);

// Keys that type no character, by their key code.
struct NamedKey {
    SDL_Keycode key;
    const char* token;
};
// clang-format off
const NamedKey NAMED_KEYS[] = {
    // key             key token
    {SDLK_RETURN,      "ENTER"},
    {SDLK_KP_ENTER,    "ENTER"},
    {SDLK_BACKSPACE,   "BSP"},
    {SDLK_ESCAPE,      "CLx"},
};
// clang-format on
static_assert(std::size(NAMED_KEYS) == 4);

// Ctrl with a key, and plain function keys: the window commands.
struct CommandKey {
    SDL_Keycode key;
    bool control;
    int command;
};
// clang-format off
const CommandKey COMMAND_KEYS[] = {
    // key      Ctrl    command
    {SDLK_c,    true,   CommandCopy},
    {SDLK_v,    true,   CommandPaste},
    {SDLK_F1,   false,  CommandHelp},
    {SDLK_q,    true,   CommandQuit},
};
// clang-format on
static_assert(std::size(COMMAND_KEYS) == 4);

// Timers, guarded by their own lock (SDL calls the tick callback on its timer thread).
std::mutex timerLock;
std::map<int, SdlTimer> timers;
uint32_t timerGenerations = 0;
bool timersOpen = false;

// The window, used on the window thread only unless marked atomic.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int windowScale = 2;
bool windowPortrait = false;
int frameWidth = 0, frameHeight = 0;  // the shown picture before scaling
std::vector<uint32_t> frame;          // ARGB
bool needPresent = false;
bool quit = false;
Stylus stylus = StylusNone;
SDL_Scancode heldKey = SDL_SCANCODE_UNKNOWN;
int heldX = 0, heldY = 0;
SDL_Scancode typingKey = SDL_SCANCODE_UNKNOWN;  // pressed, its character not yet seen

std::atomic<uint32_t> eventType{0};
std::atomic<std::thread::id> windowThread{};
std::atomic<bool> paintPosted{false};
std::atomic<bool> presentPosted{false};
std::atomic<bool> closeRequested{false};

bool OnWindowThread() { return std::this_thread::get_id() == windowThread.load(); }

void Post(int32_t code, int id = 0, uint32_t generation = 0) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = eventType;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    event.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(generation));
    SDL_PushEvent(&event);
}

int messagesInHand = 0;  // messages the window thread is handling, nested ones counted

void Deliver(int code, int x, int y, int timerId) {
    ++messagesInHand;
    DeliverMessage(code, x, y, timerId);
    --messagesInHand;
    needPresent = true;
}

// ---------------------------------------------------------------- presenting

// The surface, turned for the window, into the texture; the surface is read under CalcLock.
void Present() {
    needPresent = false;
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        const Image& surface = *WindowSurface();
        for (int y = 0; y < SURFACE_HEIGHT; ++y) {
            for (int x = 0; x < SURFACE_WIDTH; ++x) {
                PixelColor color = PixelAt(surface, x, y);
                int column = windowPortrait ? x : SURFACE_HEIGHT - 1 - y;
                int row = windowPortrait ? y : x;
                frame[static_cast<size_t>(row) * frameWidth + column] =
                    0xFF000000u | (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color);
            }
        }
    }
    SDL_UpdateTexture(texture, nullptr, frame.data(), frameWidth * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void ApplyIcon() {
    const Image* icon = WindowIcon();
    if (!window || !icon) return;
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
    SDL_SetWindowIcon(window, picture);
    SDL_FreeSurface(picture);
}

// ---------------------------------------------------------------- input

// The surface point under a window point, through the window's real size (a window manager
// may have made it larger than asked).
bool SurfacePoint(int windowX, int windowY, int& x, int& y) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return false;
    int scaledX =
        static_cast<int>(static_cast<int64_t>(windowX) * frameWidth * windowScale / width);
    int scaledY =
        static_cast<int>(static_cast<int64_t>(windowY) * frameHeight * windowScale / height);
    return WindowPointToSurface(scaledX, scaledY, windowScale, windowPortrait, x, y);
}

void PressKey(const char* token, SDL_Scancode scancode) {
    bool (*keyToPoint)(const char*, int&, int&) = KeyHook();
    int x = 0, y = 0;
    if (stylus != StylusNone || !keyToPoint || !keyToPoint(token, x, y)) return;
    stylus = StylusKey;
    heldKey = scancode;
    heldX = x;
    heldY = y;
    Deliver(MsgStylusDown, x, y, 0);
}

void ReleaseKey() {
    if (stylus != StylusKey) return;
    stylus = StylusNone;
    Deliver(MsgStylusUp, heldX, heldY, 0);
}

void RequestClose();

void Command(int command) {
    bool (*hook)(int) = CommandHook();
    needPresent = true;
    if (hook && hook(command)) return;
    if (command == CommandHelp) Deliver(MsgHelp, 0, 0, 0);
    if (command == CommandQuit) RequestClose();
}

void KeyDown(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    for (const CommandKey& row : COMMAND_KEYS) {
        if (row.key == key.keysym.sym && row.control == control) {
            Command(row.command);
            return;
        }
    }
    if (control || (key.keysym.mod & (KMOD_ALT | KMOD_GUI)) != 0) return;
    for (const NamedKey& row : NAMED_KEYS) {
        if (row.key == key.keysym.sym) {
            PressKey(row.token, key.keysym.scancode);
            return;
        }
    }
    typingKey = key.keysym.scancode;  // its character follows as text input
}

void TextTyped(const char* text) {
    SDL_Scancode scancode = typingKey;
    typingKey = SDL_SCANCODE_UNKNOWN;
    if (scancode == SDL_SCANCODE_UNKNOWN || text[0] == 0 || text[1] != 0) return;
    for (const TypedKey& row : TYPED_KEYS) {
        if (row.character == text[0]) {
            PressKey(row.token, scancode);
            return;
        }
    }
}

void KeyUp(const SDL_KeyboardEvent& key) {
    if (key.keysym.scancode == typingKey) typingKey = SDL_SCANCODE_UNKNOWN;
    if (stylus == StylusKey && key.keysym.scancode == heldKey) ReleaseKey();
}

void MouseButton(const SDL_MouseButtonEvent& button, bool down) {
    if (button.button != SDL_BUTTON_LEFT) return;
    int x = -1, y = -1;
    bool onSurface = SurfacePoint(button.x, button.y, x, y);
    if (down) {
        if (stylus != StylusNone || !onSurface) return;
        stylus = StylusMouse;
        Deliver(MsgStylusDown, x, y, 0);
    } else if (stylus == StylusMouse) {
        stylus = StylusNone;
        Deliver(MsgStylusUp, x, y, 0);
    }
}

void TimerTick(int id, uint32_t generation) {
    {
        std::lock_guard<std::mutex> guard(timerLock);
        auto found = timers.find(id);
        if (found == timers.end() || found->second.generation != generation) return;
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
        paintPosted = false;
        Deliver(MsgPaint, 0, 0, 0);
        break;
    case EventPresent:
        presentPosted = false;
        needPresent = true;
        break;
    case EventClose:
        Deliver(MsgDestroy, 0, 0, 0);
        quit = true;
        break;
    default: break;
    }
}

void HandleEvent(const SDL_Event& event) {
    if (event.type == eventType) {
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
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseKey();
        needPresent = true;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- the backend

// SDL calls this on its timer thread; the tick travels to the window thread as an event.
Uint32 TimerCallback(Uint32 interval, void* param) {
    static_assert(sizeof(uintptr_t) >= 8, "a timer's id and generation share one pointer");
    auto packed = reinterpret_cast<uintptr_t>(param);
    int id = static_cast<int32_t>(static_cast<uint32_t>(packed));
    auto generation = static_cast<uint32_t>(packed >> 32);
    std::lock_guard<std::mutex> guard(timerLock);
    auto found = timers.find(id);
    if (!timersOpen || found == timers.end() || found->second.generation != generation) return 0;
    if (!found->second.tickPending) {
        found->second.tickPending = true;
        Post(EventTimerTick, id, generation);
    }
    return interval;
}

bool Open(int scale, bool portrait) {
    if (window) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The software renderer draws into the display's own framebuffer: no OpenGL window and no
    // graphics driver is loaded at all (without these hints SDL makes the window an OpenGL one).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return false;
    uint32_t type = SDL_RegisterEvents(1);
    windowScale = scale;
    windowPortrait = portrait;
    frameWidth = portrait ? SURFACE_WIDTH : SURFACE_HEIGHT;
    frameHeight = portrait ? SURFACE_HEIGHT : SURFACE_WIDTH;
    if (type != static_cast<uint32_t>(-1))
        window = SDL_CreateWindow("Velloran", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  frameWidth * scale, frameHeight * scale, SDL_WINDOW_HIDDEN);
    if (window) {
        // A picture of a few hundred pixels needs no graphics driver: the software renderer
        // works on every display, and no driver threads run beside the calculator's own.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    frameWidth, frameHeight);
    if (!texture) {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        SDL_Quit();
        return false;
    }
    eventType = type;
    frame.assign(static_cast<size_t>(frameWidth) * frameHeight, 0xFFFFFFFFu);
    windowThread = std::this_thread::get_id();
    needPresent = false;
    quit = false;
    stylus = StylusNone;
    typingKey = SDL_SCANCODE_UNKNOWN;
    paintPosted = false;
    presentPosted = false;
    closeRequested = false;
    {
        std::lock_guard<std::mutex> guard(timerLock);
        timersOpen = true;
    }
    ApplyIcon();
    SDL_StartTextInput();
    return true;
}

void Show() {
    Deliver(MsgPaint, 0, 0, 0);
    Present();
    SDL_ShowWindow(window);
}

void Close() {
    {
        std::lock_guard<std::mutex> guard(timerLock);
        timersOpen = false;
        for (auto& [id, timer] : timers) SDL_RemoveTimer(timer.sdlId);
        timers.clear();
    }
    windowThread = std::thread::id();
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

// Waits for events a tenth of a second at most, so that a second start's raise request is
// seen; presents once the events at hand are handled.
int RunLoop() {
    if (!window) return 0;
    while (!quit) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100)) {
            HandleEvent(event);
            while (!quit && SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (SingleInstanceRaiseRequested()) {
            SDL_RestoreWindow(window);
            SDL_RaiseWindow(window);
        }
        if (!quit && needPresent) Present();
    }
    Close();
    return 0;
}

void Invalidate() {
    if (!paintPosted.exchange(true)) Post(EventPaint);
}

void SetTimer(int id, int periodMs) {
    std::lock_guard<std::mutex> guard(timerLock);
    if (!timersOpen) return;
    auto found = timers.find(id);
    if (found != timers.end()) SDL_RemoveTimer(found->second.sdlId);
    uint32_t generation = ++timerGenerations;
    uintptr_t packed = (static_cast<uintptr_t>(generation) << 32) | static_cast<uint32_t>(id);
    SDL_TimerID sdlId = SDL_AddTimer(static_cast<Uint32>(periodMs < 1 ? 1 : periodMs),
                                     TimerCallback, reinterpret_cast<void*>(packed));
    if (sdlId == 0) {
        timers.erase(id);
        return;
    }
    timers[id] = SdlTimer{sdlId, generation, false};
}

void KillTimer(int id) {
    std::lock_guard<std::mutex> guard(timerLock);
    auto found = timers.find(id);
    if (found == timers.end()) return;
    SDL_RemoveTimer(found->second.sdlId);
    timers.erase(found);
}

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A worker paints into the surface itself; only the window thread shows it.
void Repaint() {
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        if (void (*paint)() = RepaintHook()) paint();
    }
    if (OnWindowThread())
        needPresent = true;
    else if (!presentPosted.exchange(true))
        Post(EventPresent);
}

void RequestClose() {
    if (closeRequested.exchange(true)) return;
    // From another thread, or from inside a message (the OFF key), whose handler holds CalcLock:
    // the destroy message comes after it, from the loop.
    if (!OnWindowThread() || messagesInHand > 0) {
        Post(EventClose);
        return;
    }
    Deliver(MsgDestroy, 0, 0, 0);
    quit = true;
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
