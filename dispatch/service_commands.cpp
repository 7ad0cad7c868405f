// The service commands that change the look of the face, on the state: the stack window, the
// colours from R0 to R2, the turn and the brightness. The face follows the turn and the
// brightness through its hooks; the colours and the stack window it reads when it next paints.
#include "dispatch/service_commands.h"

#include <iterator>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"

namespace {

// The colours of 12 RCL g CHS, by code 1 to 7.
const Color COLOR_CODES[] = {
    Rgb(200, 0, 0),      // 1 red
    Rgb(0, 150, 0),      // 2 green
    Rgb(0, 0, 200),      // 3 blue
    Rgb(253, 116, 2),    // 4 orange
    Rgb(200, 0, 200),    // 5 purple
    Rgb(0, 0, 0),        // 6 black
    Rgb(128, 128, 128),  // 7 grey
};
static_assert(std::size(COLOR_CODES) == 7);

constexpr Color DEFAULT_DISPLAY_TEXT = Rgb(0, 0, 0);
constexpr Color DEFAULT_GREY = Rgb(128, 128, 128);

}  // namespace

bool ColorFromCode(double v, Color& color) {
    if (!(v > 0 && v < 9)) return false;
    const int code = static_cast<int>(v);    // truncated towards zero
    if (code < 1 || code > 7) return false;  // 0 < v < 1 gives code 0, which names no colour
    color = COLOR_CODES[code - 1];
    return true;
}

void SetColorsFromRegisters() {
    if (calc.X == SERVICE_CODE) {
        Color c;
        calc.displayTextColor = ColorFromCode(calc.registers[0], c) ? c : DEFAULT_DISPLAY_TEXT;
        calc.annunciatorColor = ColorFromCode(calc.registers[1], c) ? c : DEFAULT_GREY;
        calc.infoTextColor = ColorFromCode(calc.registers[2], c) ? c : DEFAULT_GREY;
    }
    ShowX();
    FinishOperation(LiftEnabled);
}

void ToggleStackWindow() {
    if (calc.X == SERVICE_CODE) calc.stackWindowOn = !calc.stackWindowOn;
    ShowX();
    FinishOperation(LiftEnabled);
}

void RotateCommand() {
    if (calc.X == SERVICE_CODE) {
        calc.rotated180 = !calc.rotated180;
        FaceFollowRotation();
        calc.lastKeyWasF = 0;
        ShowX();
        FinishOperation(LiftEnabled);
        return;
    }
    // With another number RCL g f is a plain f.
    ShowX();
    FinishOperation(LiftEnabled);
    calc.prefix = PrefixF;
}

void StepBrightness(int step) {
    if (calc.X == SERVICE_CODE) {
        if (step > 0) {
            calc.brightness = calc.brightness >= 3.0 ? 1.0 : calc.brightness + 0.2;
        } else {
            calc.brightness = calc.brightness <= 0.6 ? 1.0 : calc.brightness - 0.2;
        }
        FaceFollowBrightness();
    }
    // As after ENTER: a number keyed next replaces the 12.
    ShowX();
    FinishOperation(LiftDisabled);
}
