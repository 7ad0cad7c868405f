// Placeholder window procedure: routes the stylus to the keys by the hit test and the timer
// ticks to the background runs, without drawing. The face's own files replace this one.
#include "face/window.h"

#include "engine/calc_state.h"
#include "engine/keyboard.h"
#include "platform/platform.h"
#include "program/background.h"
#include "store/state_file.h"

bool FaceStartup(const FaceOptions& options) {
    ResetTransientFlags();
    LoadState();
    return WindowOpen(WindowProc, options.headless, options.scale, options.portrait);
}

static bool HitTestKey(int x, int y, int& row, int& column) {
    if (calc.rotated180) {
        x = 240 - x;
        y = 294 - y;
    }
    row = column = -1;
    int dy = y - 3;
    if (dy > 0 && dy / 29 < 10 && dy % 29 <= 26) row = dy / 29;
    int dx = x - 63;
    if (row == 4 && dx >= 98 && dx <= 173) {
        column = 2;
    } else if (dx > 0 && dx / 49 < 4 && dx % 49 <= 26) {
        column = dx / 49;
    }
    return row >= 0 && column >= 0;
}

void WindowProc(int code, int x, int y, int timerId) {
    std::lock_guard<std::recursive_mutex> guard(CalcLock());
    switch (code) {
    case MsgStylusDown:
        if (HitTestKey(x, y, calc.pressedKeyRow, calc.pressedKeyColumn))
            KeyTouch(calc.pressedKeyRow, calc.pressedKeyColumn);
        break;
    case MsgStylusUp:
        if (calc.keyDown) KeyRelease(calc.pressedKeyRow, calc.pressedKeyColumn);
        break;
    case MsgTimer:
        BackgroundTimerTick(timerId);
        break;
    case MsgDestroy:
        SaveStateOnExit();
        break;
    default:
        break;
    }
}

void PaintScreen(int) {}

void KeyCenter(int index, int& x, int& y) {
    const KeyDef& key = KEY_TABLE[index];
    x = static_cast<int>(key.x) + key.width / 2;
    y = static_cast<int>(key.y) + key.height / 2;
    if (calc.rotated180) {
        x = 240 - x;
        y = 294 - y;
    }
}

bool WriteScreenshot(const std::string&) { return false; }
