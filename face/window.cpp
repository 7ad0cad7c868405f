// The window shell: start-up, the window procedure with its table of message handlers, the hit
// test that turns a stylus point into a key, the touch and the lift of a key with its pressed
// image, the timer ticks, painting and the screenshot.
#include "face/window.h"

#include <iterator>
#include <mutex>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "program/background.h"
#include "store/state_file.h"

namespace {

// ---------------------------------------------------------------- message handlers
// Each handler gets the stylus point or the timer id of its message.

using MessageHandler = void (*)(int x, int y, int timerId);

// The window's icon, given once; the window keeps it for a window opened later.
void OnCreate(int, int, int) {
    static bool iconGiven = false;
    if (iconGiven) return;
    iconGiven = true;
    if (Image* icon = LoadBitmap(ICON_BITMAP)) {
        WindowSetIcon(icon);
        ImageFree(icon);
    }
}

void OnPaint(int, int, int) { PaintWholeWindow(); }

// The key pressed is the key released, wherever the stylus is lifted.
void OnStylusUp(int, int, int) {
    const int row = calc.pressedKeyRow, column = calc.pressedKeyColumn;
    if (!calc.keyDown || row < 0 || row > 9 || column < 0 || column > 3) return;
    const KeyDef& key = KEY_TABLE[4 * row + column];
    DrawTransparent(calcFace, key.x, key.y, key.x, key.y, key.width, key.height);
    KeyRelease(row, column);  // clears keyDown before the key's function runs
    PaintScreen(calc.screen);
}

void OnStylusDown(int x, int y, int) {
    if (calc.screen != FaceScreen) {
        InfoScreenTap(x, y);  // no key reacts on the information screens
        return;
    }
    int row = -1, column = -1;
    const bool hit = HitTestKey(x, y, row, column);
    calc.pressedKeyRow = row;
    calc.pressedKeyColumn = column;
    calc.keyDown = hit;
    if (!hit) return;
    const KeyDef& key = KEY_TABLE[4 * row + column];
    if (Image* pressed = LoadBitmap(key.bitmapId)) {
        DrawTransparent(pressed, key.x, key.y, 0, 0, key.width, key.height);
        ImageFree(pressed);
    }
    KeyTouch(row, column);  // the touch action runs outside program mode
    PaintScreen(FaceScreen);
}

void OnTimer(int, int, int timerId) {
    BackgroundTimerTick(timerId);
    PaintScreen(calc.screen);
}

void OnPrivate(int, int, int) {}

void OnHelp(int, int, int) { OpenHelp(); }

// The backend's loop ends once the window is destroyed.
void OnDestroy(int, int, int) {
    EndDisplayHold();
    SaveStateOnExit();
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
    {MsgStylusUp,   OnStylusUp},    // 514
    {MsgStylusDown, OnStylusDown},  // 513
    {MsgTimer,      OnTimer},       // 275
    {MsgPrivate,    OnPrivate},     // 32769, sent by nothing
    {MsgHelp,       OnHelp},        // 83
    {MsgDestroy,    OnDestroy},     // 2
};
// clang-format on
static_assert(std::size(MESSAGE_HANDLERS) == 8);

// ---------------------------------------------------------------- painting

using ScreenPainter = void (*)();

void PaintFaceContent() {
    PaintDisplay();
    PaintAnnunciators();
    PaintStackWindow();
}

// Indexed by Screen.
const ScreenPainter SCREEN_PAINTERS[] = {
    PaintFaceContent,      // FaceScreen
    PaintRegisterWindows,  // RegistersScreen
    PaintHints,            // HintsScreen
};
static_assert(std::size(SCREEN_PAINTERS) == 3);

// A worker's repaint: the current screen's content, under CalcLock held by the caller.
void RepaintCurrentScreen() { PaintScreen(calc.screen); }

// After a calculator reset: layout and fonts for the unturned face, and the face picture at the
// normal brightness, repainted whole. The information panel keeps its brightness.
void FaceAfterReset() {
    SetDisplayGeometry();
    SetInfoGeometry();
    SetAnnunciatorGeometry();
    CreateDisplayFonts();
    RebuildCalcFace();
}

}  // namespace

bool FaceStartup(const FaceOptions& options) {
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        ResetTransientFlags();
        LoadState();
        SetDisplayGeometry();
        SetInfoGeometry();
        SetAnnunciatorGeometry();
        CreateDisplayFonts();
        FreeFaceImages();
        calcFace = BuildFaceImage(FACE_BITMAP);
        infoFace = BuildFaceImage(INFO_BITMAP);
        SetFaceCommands({ToggleRegisterScreen, ToggleStackWindow, StepBrightness, RotateCommand,
                         SetColorsFromRegisters, CopyX, PasteX});
    }
    SetResetFollower(FaceAfterReset);
    WindowSetRepaintHook(RepaintCurrentScreen);
    WindowSetKeyHook(DesktopKeyPoint);
    WindowSetCommandHook(DesktopCommand);
    // The window sends its create message and the first paint.
    return WindowOpen(WindowProc, options.headless, options.scale, options.portrait);
}

void WindowProc(int code, int x, int y, int timerId) {
    // The touch has stopped a financial job through keyDown; its worker finishes storing its
    // result before the released key runs. The worker needs CalcLock for that, so the wait
    // comes first.
    if (code == MsgStylusUp) WaitForJobToFinish();
    // A key pressed while the display holds a text (the full mantissa) acts after the hold.
    if (code == MsgStylusDown || code == MsgStylusUp) WaitForDisplayHold();
    std::lock_guard<CalcMutex> guard(CalcLock());
    for (const MessageRow& row : MESSAGE_HANDLERS) {
        if (row.code == code) {
            row.handler(x, y, timerId);
            return;
        }
    }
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
    CopyFaceRegion(info ? infoFace : calcFace, 0, 0, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT);
    PaintScreen(calc.screen);
}

void KeyCenter(int index, int& x, int& y) {
    const KeyDef& key = KEY_TABLE[index];
    x = static_cast<int>(key.x) + key.width / 2;
    y = static_cast<int>(key.y) + key.height / 2;
    if (calc.rotated180) {
        x = SURFACE_WIDTH - x;
        y = SURFACE_HEIGHT - y;
    }
}

bool WriteScreenshot(const std::string& path, bool portrait, int scale) {
    std::lock_guard<CalcMutex> guard(CalcLock());
    PaintWholeWindow();
    Image* shown = ImageAsShown(WindowSurface(), portrait, scale);
    bool written = shown && WritePng(shown, path);
    ImageFree(shown);
    return written;
}
