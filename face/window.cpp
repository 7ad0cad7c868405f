// The window shell: start-up, the window procedure with its table of message handlers, the hit
// test that turns a stylus point into a key, the touch and the lift of a key with its pressed
// image, the timer ticks, painting and the screenshot.
#include "face/window.h"

#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/keys.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/key_places.h"
#include "face/panels.h"
#include "machine/autosave.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "run/runner.h"
#include "store/saved_file.h"
#include "store/state_file.h"

namespace {

// ---------------------------------------------------------------- message handlers
// Each handler gets the stylus point or the timer id of its message.

using MessageHandler = void (*)(int x, int y, int timerId);

// The window shell's own state.
struct WindowShell {
    bool headless = false;  // the window of FaceStartup's options
    bool portrait = false;  // the desktop window shows the surface unturned
    bool iconGiven = false;
    // The handlers change the machine and mark the screen as changed; the surface is painted
    // once, when the window next shows it (DrawChangedScreen) or a picture of it is asked for.
    bool screenChanged = true;  // under the machine's guard
};
WindowShell shell;

// The window's icon, given once; the window keeps it for a window opened later. The headless
// window shows no icon.
void OnCreate(int, int, int) {
    if (shell.iconGiven || shell.headless) return;
    shell.iconGiven = true;
    if (ImagePtr icon = LoadBitmap(ICON_BITMAP)) WindowSetIcon(icon.get());
}

void OnPaint(int, int, int) { MarkScreenChanged(); }

// The messages of keys and ticks go to the machine's entry, which takes the guard itself; the
// handlers of the table below run under the guard.
void KeyOrTickMessage(int code, int x, int y, int timerId) {
    switch (code) {
    case MsgStylusDown:
        // A point: a key of the face by the hit test, a mark of an information screen, or
        // nothing.
        MachineTouchFound([x, y] {
            ClearWindowNote();
            if (calc.screen != FaceScreen) {
                InfoScreenTap(x, y);  // no key reacts on the information screens
                return NO_KEY;
            }
            int row = -1, column = -1;
            if (HitTestKey(x, y, row, column)) return KeyIndex(row, column);
            calc.keyDown = 0;
            return NO_KEY;
        });
        return;
    case MsgKeyDown: {
        MachineAccess access;
        ClearWindowNote();
    }
        MachineTouch(x);
        return;
    case MsgStylusUp:
    case MsgKeyUp: MachineRelease(); return;  // the key pressed is the key released
    case MsgTimer: MachineTick(timerId); return;
    default: return;
    }
}

// A key touched on an information screen taps the panel where the key lies.
void TouchOffFace(int key) {
    int x = 0, y = 0;
    KeyCenter(key, x, y);
    InfoScreenTap(x, y);
}

// The window's scale: the face drawn anew at its resolution. y is 1 when the person chose it
// (Ctrl++, Ctrl+-), which is then kept for the next start.
void OnScale(int windowScale, int chosen, int) {
    DrawAtScale(ArtScaleFor(windowScale));
    if (chosen) SaveWindowScale(windowScale);
}

// Alt pressed or let go: the face with or without the keyboard map.
void OnShowKeyMap(int shown, int, int) {
    if (KeyMapShown() == (shown != 0)) return;
    SetKeyMapShown(shown != 0);
    MarkScreenChanged();
}

void OnHelp(int, int, int) { OpenHelp(); }

// Ctrl++ with the window as large as the screen it is on allows.
void OnScaleLimit(int largest, int, int) {
    ShowWindowNote(u"The window is as large as this screen allows: scale " +
                   std::u16string(1, static_cast<char16_t>(u'0' + largest)) + u".");
}

// The backend's loop ends once the window is destroyed.
void OnDestroy(int, int, int) {
    EndDisplayHold();
    SaveStateOnExit();
    SaveTapeNow();
}

struct MessageRow {
    int code;
    MessageHandler handler;
};

// Scanned in this order; the first row with the message's code handles it.
// clang-format off
const MessageRow MESSAGE_HANDLERS[] = {
    // message      handler         code
    {MsgCreate,     OnCreate},      // 1
    {MsgPaint,      OnPaint},       // 15
    {MsgHelp,       OnHelp},        // 83
    {MsgDestroy,    OnDestroy},     // 2
    {MsgShowKeyMap, OnShowKeyMap},  // 32770
    {MsgScale,      OnScale},       // 32771
    {MsgScaleLimit, OnScaleLimit},  // 32774
};
// clang-format on
static_assert(std::size(MESSAGE_HANDLERS) == 7);

// ---------------------------------------------------------------- painting

using ScreenPainter = void (*)();

void PaintFaceContent() {
    PaintDisplay();
    PaintAnnunciators();
    PaintStackWindow();
    PaintKeyMap();
}

// Indexed by Screen.
const ScreenPainter SCREEN_PAINTERS[] = {
    PaintFaceContent,      // FaceScreen
    PaintRegisterWindows,  // RegistersScreen
    PaintHints,            // HintsScreen
};
static_assert(std::size(SCREEN_PAINTERS) == 3);

// The key held down drawn pressed over the face.
void PaintPressedKey() {
    const int held = HeldKey();
    if (held == NO_KEY || calc.screen != FaceScreen) return;
    const KeyPlace& key = KEY_PLACES[held];
    if (ImagePtr pressed = LoadScaledBitmap(key.bitmapId))
        DrawTransparent(pressed.get(), key.x, key.y, 0, 0, key.width, key.height);
}

// Under the machine's guard: one paint for every change since the last one.
void DrawChangedScreen() {
    if (!shell.screenChanged) return;
    shell.screenChanged = false;
    const bool info = calc.screen == RegistersScreen || calc.screen == HintsScreen;
    CopyFaceRegion(info ? InfoFace() : CalcFace(), 0, 0, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT);
    PaintPressedKey();  // below the content: the keyboard map's captions lie over it
    PaintScreen(calc.screen);
    PaintWindowNote();
}

// The window is about to show the surface: brought up to date and handed over under the guard.
void DrawAndShow(SurfaceShower show) {
    std::string errorNote;
    {
        MachineAccess access;
        DrawChangedScreen();
        show(*WindowSurface());
        if (ImagePtr panel = PaintPanel(shell.portrait ? SURFACE_HEIGHT : SURFACE_WIDTH))
            WindowShowPanel(*panel);
        errorNote = ShownErrorNote();
    }
    // The title names the error shown and what it means; the display line shows "Error N".
    ShowErrorInTitle(errorNote);
}

// A worker's repaint, without the guard.
void RepaintFromWorker() {
    MachineAccess access;
    MarkScreenChanged();
}

// After a calculator reset: layout and fonts for the unturned face, and the face picture at the
// normal brightness, repainted whole. The information panel keeps its brightness.
void FaceAfterReset() {
    FollowRotation();
    RebuildCalcFace();
}

// The window procedure: the touches, lifts and timer ticks go to the machine's entry (a stylus
// point first hit-tested against the face, a key of the keyboard or a script by its index), the
// other messages to MESSAGE_HANDLERS under the machine's guard.
void WindowProc(int code, int x, int y, int timerId) {
    if (code == MsgStylusDown || code == MsgStylusUp || code == MsgKeyDown || code == MsgKeyUp ||
        code == MsgTimer)
        return KeyOrTickMessage(code, x, y, timerId);
    MachineAccess access;
    for (const MessageRow& row : MESSAGE_HANDLERS) {
        if (row.code == code) {
            row.handler(x, y, timerId);
            return;
        }
    }
}

}  // namespace

bool FaceStartup(const FaceOptions& options) {
    {
        MachineAccess access;
        ResetTransientFlags();
        if (options.writeLoadedState) {
            LoadState();
        } else {
            LoadStateUnwritten();
        }
        LoadTape();
        SetSurfaceScale(1);  // the desktop window asks for its own scale once it is open
        SetDisplayGeometry();
        SetInfoGeometry();
        SetAnnunciatorGeometry();
        CreateDisplayFonts();
        StartFaceImages();
        shell.headless = options.headless;
    }
    MachineSetFace({MarkScreenChanged, TouchOffFace, ToggleRegisterScreen, FollowRotation,
                    RebuildCalcFace, FaceAfterReset});
    WindowSetFace({WindowProc, RepaintFromWorker, DrawAndShow, DesktopKeyIndex, DesktopCommand});
    // Without --scale the desktop window takes the scale chosen last, else the one that fits
    // the screen. The window sends its create message and the first paint.
    int scale = options.scale;
    if (scale == 0 && !options.headless) scale = SavedWindowScale();
    if (scale == 0 && options.headless) scale = 1;
    shell.portrait = options.portrait;
    return WindowOpen(options.headless, scale, options.portrait);
}

bool HitTestKey(int x, int y, int& row, int& column) {
    if (calc.rotated180) {
        x = SURFACE_WIDTH - x;
        y = SURFACE_HEIGHT - y;
    }
    row = column = -1;
    // Rows are 29 pixels apart with a 2-pixel gap below each key.
    const int dy = y - 3;
    if (dy > 0 && dy / 29 < 10 && dy % 29 <= 26) row = dy / 29;
    // Columns are 49 pixels apart; ENTER covers the places of columns 2 and 3 of row 4.
    const int dx = x - 63;
    if (row == 4 && dx >= 98 && dx <= 173) {
        column = 2;
    } else if (dx > 0 && dx / 49 < 4 && dx % 49 <= 26) {
        column = dx / 49;
    }
    return row >= 0 && column >= 0;
}

void PaintScreen(int screen) {
    if (screen >= 0 && screen < static_cast<int>(std::size(SCREEN_PAINTERS)))
        SCREEN_PAINTERS[screen]();
}

void PaintWholeWindow() {
    const bool info = calc.screen == RegistersScreen || calc.screen == HintsScreen;
    CopyFaceRegion(info ? InfoFace() : CalcFace(), 0, 0, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT);
    PaintScreen(calc.screen);
}

void KeyCenter(int index, int& x, int& y) {
    const KeyPlace& key = KEY_PLACES[index];
    x = static_cast<int>(key.x) + key.width / 2;
    y = static_cast<int>(key.y) + key.height / 2;
    if (calc.rotated180) {
        x = SURFACE_WIDTH - x;
        y = SURFACE_HEIGHT - y;
    }
}

void MarkScreenChanged() { shell.screenChanged = true; }

const Image* FacePicture() {
    MachineAccess access;
    DrawChangedScreen();
    return WindowSurface();
}

// The screen is drawn at the screenshot's own resolution (as far as the pictures go; the rest
// is a whole-number enlargement), then again at the scale in force.
bool WriteScreenshot(const std::string& path, bool portrait, int scale) {
    MachineAccess access;

    if (scale < 1) return false;
    const int inForce = SurfaceScale(), drawn = ArtScaleFor(scale);
    DrawAtScale(drawn);
    PaintWholeWindow();
    ImagePtr shown(ImageAsShown(WindowSurface(), portrait, scale / SurfaceScale()));
    // A panel shown beside the face is in the picture, as the window shows it.
    if (ImagePtr panel = PaintPanel(portrait ? SURFACE_HEIGHT : SURFACE_WIDTH); panel && shown) {
        ImagePtr large(ImageAsShown(panel.get(), true, scale / SurfaceScale()));
        const int faceWidth = ImageWidth(shown.get());
        ImagePtr both(
            ImageCreateDirect(faceWidth + ImageWidth(large.get()), ImageHeight(shown.get())));
        if (both && large) {
            CopyRect(both.get(), 0, 0, faceWidth, ImageHeight(shown.get()), shown.get(), 0, 0);
            CopyRect(both.get(), faceWidth, 0, ImageWidth(large.get()), ImageHeight(large.get()),
                     large.get(), 0, 0);
            shown = std::move(both);
        }
    }
    // Written through the calculator's one save: whole or not at all, never through someone
    // else's link, and only over a regular file (a FIFO nobody reads would block for ever).
    std::vector<uint8_t> png;
    bool written = shown && EncodePng(shown.get(), png) && SaveFile(path, png);
    DrawAtScale(inForce);
    if (drawn != inForce) PaintWholeWindow();  // the surface back as it was before the picture
    return written;
}
