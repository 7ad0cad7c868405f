// The look of the face: brightness on the palette, the pressed keys on a turned face, the colour
// codes, the stack window and the information screens with their marks, driven by taps.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "dispatch/keyboard.h"
#include "dispatch/service_commands.h"
#include "engine/calc_state.h"
#include "face/face.h"
#include "face/key_places.h"
#include "face/window.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/face_fixture.h"

namespace {

// The same index selects the entry of KEY_PLACES and the key that ScriptTouch presses.
constexpr int KEY_DIVIDE = 0;  // top-left key of the unturned face, row 0 column 0

// FacePicture takes the machine guard itself, so the tests here leave their MachineAccess scope
// before they read pixels.
PixelColor SurfacePixel(int x, int y) { return ImagePixel(FacePicture(), x, y); }

// Pixels of a surface rectangle that are not the display's background.
int InkIn(int left, int top, int right, int bottom) {
    // right and bottom are exclusive: (8, 14, 32, 93) covers 24 * 79 = 1896 pixels. The background
    // is asked for anew at each pixel, so the count follows the current brightness.
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (SurfacePixel(x, y) != DisplayBackColor()) ++ink;
    return ink;
}

// Takes window coordinates and does not turn them, so a test on a turned face must mirror the
// point itself. ScriptTouch, by contrast, takes a key index.
void TapPoint(int x, int y) {
    HeadlessSend(MsgStylusDown, x, y, 0);
    HeadlessSend(MsgStylusUp, x, y, 0);
}

// ---------------------------------------------------------------- brightness

TEST(FaceBrightness, NormalBrightnessKeepsThePalette) {
    // The second argument is the reciprocal of the brightness, as the next test shows; at 1.0 each
    // of the 256 channel values must map to itself.
    for (uint32_t c = 0; c < 256; ++c) EXPECT_EQ(BrightChannel(c, 1.0), c) << c;
    FreshFace();
    EXPECT_EQ(DisplayBackColor(), Rgb(255, 255, 228));
}

TEST(FaceBrightness, BlackAndWhiteStayAtEveryLevel) {
    // The first and last values are the lowest and highest levels that the step tests below reach.
    for (double b : {0.4000000000000001, 0.8, 1.4, 3.0000000000000004}) {
        EXPECT_EQ(BrightChannel(0, 1 / b), 0u);
        EXPECT_EQ(BrightChannel(255, 1 / b), 255u);
    }
    // A reciprocal below 1 lifts the middle tones and one above 1 lowers them, here 1 / 0.8 =
    // 1.25.
    EXPECT_GT(BrightChannel(128, 1 / 1.4), 128u);
    EXPECT_LT(BrightChannel(128, 1 / 0.8), 128u);
}

TEST(FaceBrightness, ElevenStepsUpComeBackToNormal) {
    // These are the exact doubles that repeated adding of 0.2 gives, and EXPECT_EQ compares them
    // exactly: writing 1.6 for 1.5999999999999999 would fail. The eleventh step goes back to 1.0
    // instead of on to 3.2.
    const double UP[] = {1.2,
                         1.4,
                         1.5999999999999999,
                         1.7999999999999998,
                         1.9999999999999998,
                         2.1999999999999997,
                         2.4,
                         2.6,
                         2.8000000000000003,
                         3.0000000000000004,
                         1.0};
    FreshFace();
    // The step works only with 12 in X and leaves it there, so one entry serves the whole loop.
    PressKeys("12");
    for (double expected : UP) {
        PressKeys("RCL g +");
        EXPECT_EQ(calc.brightness, expected);
    }
}

TEST(FaceBrightness, FourStepsDownComeBackToNormal) {
    // Again the exact results, now of repeated subtraction. The fourth step returns to 1.0 instead
    // of going down to 0.2.
    const double DOWN[] = {0.8, 0.6000000000000001, 0.4000000000000001, 1.0};
    FreshFace();
    PressKeys("12");
    for (double expected : DOWN) {
        PressKeys("RCL g -");
        EXPECT_EQ(calc.brightness, expected);
    }
}

TEST(FaceBrightness, TheStepDisablesTheLiftAndWantsTwelve) {
    FreshFace();
    // With the lift still enabled, the 7 would push the 12 into Y and the sum would be 19.
    PressKeys("3 ENTER 12 RCL g + 7 +");
    EXPECT_EQ(calc.X, 10);  // the 7 replaced the 12: 3 + 7
    PressKeys("RCL g +");   // X is 7: nothing changes
    // X holds the sum 10 and not 12, so the brightness stays at the 1.2 of the first step.
    EXPECT_EQ(calc.brightness, 1.2);
}

TEST(FaceBrightness, OnlyTheCalculatorFaceChanges) {
    FreshFace();
    // The information face is the control: its pixel must survive the step that changes the
    // calculator face.
    const PixelColor infoBefore = ImagePixel(InfoFace(), 120, 150);
    const PixelColor faceBefore = ImagePixel(CalcFace(), 20, 150);  // inside the display window
    PressKeys("12 RCL g -");
    EXPECT_EQ(ImagePixel(InfoFace(), 120, 150), infoBefore);
    EXPECT_NE(ImagePixel(CalcFace(), 20, 150), faceBefore);
    // Only blue moves, because 255 is a fixed point: 255 * (228 / 255) ^ 1.25 = 221.7, which
    // rounds to 222.
    EXPECT_EQ(DisplayBackColor(), Rgb(255, 255, 222));
    EXPECT_EQ(ImagePixel(CalcFace(), 20, 150), DisplayBackColor());
}

TEST(FaceBrightness, APressedKeyIsDrawnAtFullColour) {
    FreshFace();
    // Two steps down, to about 0.6, make the face clearly darker than the bitmap, so the two
    // comparisons below can tell them apart.
    PressKeys("12 RCL g - RCL g -");
    ImagePtr pressed = LoadBitmap(KEY_PLACES[KEY_DIVIDE].bitmapId);
    ASSERT_NE(pressed, nullptr);
    // The key stays down until ScriptLift, so the pixel read in between belongs to the pressed
    // picture.
    ScriptTouch(KEY_DIVIDE);
    const KeyPlace& key = KEY_PLACES[KEY_DIVIDE];
    EXPECT_EQ(SurfacePixel(key.x + 12, key.y + 13), ImagePixel(pressed.get(), 12, 13));
    ScriptLift();
    EXPECT_EQ(SurfacePixel(key.x + 12, key.y + 13), ImagePixel(CalcFace(), key.x + 12, key.y + 13));
}

// ---------------------------------------------------------------- the turned face

TEST(FaceTurn, ThePressedTopLeftKeyShowsUpsideDownAtTheBottomRight) {
    FreshFace();
    PressKeys("12 RCL g f");
    ASSERT_EQ(calc.rotated180, 1);
    const KeyPlace& key = KEY_PLACES[KEY_DIVIDE];
    ImagePtr pressed = LoadBitmap(key.bitmapId);
    ASSERT_NE(pressed, nullptr);
    ScriptTouch(KEY_DIVIDE);
    // The key's far edge becomes its near one, so both the offset and the size come off the face's
    // 240 by 294. The casts keep the subtraction in int.
    const int left = 240 - static_cast<int>(key.x) - key.width;
    const int top = 294 - static_cast<int>(key.y) - key.height;
    for (int j = 0; j < key.height; ++j) {
        for (int i = 0; i < key.width; ++i) {
            // Reading both axes backwards makes this a half turn and not a mirror image: i = 0, j
            // = 0 takes the bitmap's last column and last row.
            const PixelColor source =
                ImagePixel(pressed.get(), key.width - 1 - i, key.height - 1 - j);
            const PixelColor shown = SurfacePixel(left + i, top + j);
            // This colour marks see-through pixels of the bitmap. What lies beneath is not
            // compared, only that the marker itself never reaches the surface.
            if (source == TRANSPARENT_RED) {
                EXPECT_NE(shown, TRANSPARENT_RED) << i << "," << j;
            } else {
                EXPECT_EQ(shown, source) << i << "," << j;
            }
        }
    }
    ScriptLift();
    EXPECT_EQ(Display(), "0.00");  // the key still divides: 0 / 12
}

TEST(FaceTurn, RclGfWithAnotherNumberIsAPlainF) {
    FreshFace();
    PressKeys("5 RCL g f");
    EXPECT_EQ(calc.rotated180, 0);
    EXPECT_EQ(calc.prefix, PrefixF);
    PressKeys("4");  // f 4: FIX 4
    EXPECT_EQ(Display(), "5.0000");
}

TEST(FaceTurn, KeysKeepTheirFunctionAtTheirNewPlace) {
    FreshFace();
    PressKeys("12 RCL g f CLx 2 ENTER 3 +");
    EXPECT_EQ(calc.X, 5);
    // The command toggles: the same keys that turned the face turn it back.
    PressKeys("12 RCL g f");
    EXPECT_EQ(calc.rotated180, 0);
}

// ---------------------------------------------------------------- reset

TEST(FaceReset, TheResetTurnsTheFaceBackAtNormalBrightness) {
    FreshFace();
    // Brightness and turn are both changed first, so the checks below cannot pass on values that
    // were never touched.
    PressKeys("12 RCL g - RCL g f RCL g CLx");
    EXPECT_EQ(calc.rotated180, 0);
    EXPECT_EQ(calc.brightness, 1.0);
    EXPECT_EQ(DisplayBackColor(), Rgb(255, 255, 228));
    EXPECT_EQ(ImagePixel(CalcFace(), 20, 150), Rgb(255, 255, 228));
    // The display, annunciator and information layouts are checked one by one, since each has its
    // own coordinates that must return to the unturned ones.
    EXPECT_EQ(CurrentDisplayGeometry().mantissaX, 10);
    EXPECT_EQ(CurrentAnnunciatorLayout().x, 34);
    EXPECT_EQ(infoLayout.financialLineX, 25);
    ASSERT_EQ(calc.entryState, ErrorShown);  // "Pr Error"
    // The whole face is drawn unturned again, the message in red at the unturned display line.
    // (The picture takes the guard itself; no worker runs meanwhile.)
    const KeyPlace& key = KEY_PLACES[KEY_DIVIDE];
    EXPECT_EQ(SurfacePixel(key.x + 12, key.y + 13), ImagePixel(CalcFace(), key.x + 12, key.y + 13));
    int red = 0;
    for (int y = 14; y < 277; ++y)
        for (int x = 10; x < 30; ++x) red += SurfacePixel(x, y) == ERROR_COLOR;
    EXPECT_GT(red, 0);
}

// ---------------------------------------------------------------- colours

struct ColorCase {
    // The fraction is cut off, not rounded: 4.5 gives colour 4 and 7.999 gives colour 7. Where
    // isCode is false, color is a filler that the test does not compare.
    double v;
    bool isCode;
    Color color;
};

// clang-format off
const ColorCase COLOR_CASES[] = {
    // value code   colour
    {0,     false, 0},
    {-1,    false, 0},
    {0.5,   false, 0},
    {1,     true,  Rgb(200, 0, 0)},
    {1.99,  true,  Rgb(200, 0, 0)},
    {2,     true,  Rgb(0, 150, 0)},
    {3,     true,  Rgb(0, 0, 200)},
    {4.5,   true,  Rgb(253, 116, 2)},
    {5,     true,  Rgb(200, 0, 200)},
    {6,     true,  Rgb(0, 0, 0)},
    {7.999, true,  Rgb(128, 128, 128)},
    {8,     false, 0},
    {8.5,   false, 0},
    {9,     false, 0},
    {NAN,   false, 0},
};
// clang-format on

class FaceColorCode : public ::testing::TestWithParam<ColorCase> {};

TEST_P(FaceColorCode, GivesTheColourOfACode) {
    const ColorCase& c = GetParam();
    // A start value that no row expects, so a code that leaves color unwritten fails.
    Color color = 12345;
    EXPECT_EQ(ColorFromCode(c.v, color), c.isCode);
    if (c.isCode) {
        EXPECT_EQ(color, c.color);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FaceColorCode, ::testing::ValuesIn(COLOR_CASES));

TEST(FaceColors, TwelveRclGChsTakesTheColoursFromR0ToR2) {
    FreshFace();
    PressKeys("2 STO 1 4 STO 2 12 RCL g CHS");
    EXPECT_EQ(calc.displayTextColor, Rgb(0, 0, 0));  // R0 is 0: the default
    EXPECT_EQ(calc.annunciatorColor, Rgb(0, 150, 0));
    EXPECT_EQ(calc.infoTextColor, Rgb(253, 116, 2));
    PressKeys("3 STO 0 8.5 STO 1 0 STO 2 11 RCL g CHS");
    EXPECT_EQ(calc.displayTextColor, Rgb(0, 0, 0));  // X is 11: nothing changes
    EXPECT_EQ(calc.annunciatorColor, Rgb(0, 150, 0));
    PressKeys("12 RCL g CHS");
    EXPECT_EQ(calc.displayTextColor, Rgb(0, 0, 200));
    // 8.5 and 0 are no codes, so these two fall back to their default grey, while the display
    // text's default is black.
    EXPECT_EQ(calc.annunciatorColor, Rgb(128, 128, 128));
    EXPECT_EQ(calc.infoTextColor, Rgb(128, 128, 128));
    EXPECT_EQ(calc.X, 12);
}

TEST(FaceColors, AnErrorIsRedWhateverTheDisplayColour) {
    FreshFace();
    // Code 3 makes the display text blue, so red pixels can only come from the error and a blue
    // one would be leftover text.
    PressKeys("3 STO 0 12 RCL g CHS 1 ENTER 0 /");
    ASSERT_EQ(calc.entryState, ErrorShown);
    const DisplayRect& area = CurrentDisplayGeometry().area;
    int red = 0, blue = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < 30; ++x) {
            red += SurfacePixel(x, y) == ERROR_COLOR;
            blue += SurfacePixel(x, y) == Rgb(0, 0, 200);
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_EQ(blue, 0);
}

// ---------------------------------------------------------------- stack window

TEST(FaceStackWindow, ShowsTheStackOutsideAlgAndProgramMode) {
    FreshFace();
    PressKeys("1 ENTER 2 ENTER 3 ENTER 12 RCL g /");
    ASSERT_EQ(calc.stackWindowOn, 1);
    // T and Z are drawn in the band left of the annunciators, above the exponent field.
    EXPECT_GT(InkIn(8, 14, 32, 93), 0);
    // ALG only hides the window: it returns below with RPN, without another 12 RCL g /.
    PressKeys("f EEX");  // ALG
    EXPECT_EQ(InkIn(8, 14, 32, 93), 0);
    PressKeys("f CHS");  // RPN
    EXPECT_GT(InkIn(8, 14, 32, 93), 0);
    {
        // Program mode shows a program line instead.
        {
            // The mode is set directly and not by a key, so the repaint must be asked for. The
            // inner block releases the guard before InkIn takes its picture.
            MachineAccess access;
            calc.programMode = 1;
            PaintWholeWindow();
        }
        EXPECT_EQ(InkIn(8, 14, 32, 93), 0);  // the picture takes the guard itself
        MachineAccess access;
        calc.programMode = 0;
    }
    PressKeys("CLx 12 RCL g / RCL g /");  // twice: as it was
    EXPECT_EQ(calc.stackWindowOn, 1);
    PressKeys("RCL g /");
    EXPECT_EQ(calc.stackWindowOn, 0);
    EXPECT_EQ(InkIn(8, 14, 32, 93), 0);
}

TEST(FaceValueText, PadsTheMantissaAndAddsTheExponent) {
    FreshFace();
    MachineAccess access;
    EXPECT_EQ(ValueText(360), u"360.00 ");
    EXPECT_EQ(ValueText(-0.5), u"-0.50  ");
    // Eleven digits before the point do not fit, so the value is shown with ten digits and the
    // exponent 10 takes the place of the padding.
    EXPECT_EQ(ValueText(12345678901), u"1.234567890 10");
    EXPECT_EQ(ValueText(1234.5), u"1,234.50 ");
}

// ---------------------------------------------------------------- information screens

TEST(FaceInfoScreens, MarksLeadToTheHintsAndBack) {
    FreshFace();
    PressKeys("7 ENTER g RCL");
    ASSERT_EQ(calc.screen, RegistersScreen);
    EXPECT_EQ(calc.prefix, PrefixNone);
    // No key reacts: a tap on the place of 8 leaves X alone.
    ScriptTouch(8);
    ScriptLift();
    EXPECT_EQ(calc.screen, RegistersScreen);
    EXPECT_EQ(calc.X, 7);
    TapPoint(30, 20);  // hints mark
    EXPECT_EQ(calc.screen, HintsScreen);
    TapPoint(30, 20);  // again: nothing changes
    EXPECT_EQ(calc.screen, HintsScreen);
    TapPoint(100, 20);  // beside the marks
    EXPECT_EQ(calc.screen, HintsScreen);
    TapPoint(15, 20);  // close mark
    EXPECT_EQ(calc.screen, FaceScreen);
    EXPECT_EQ(calc.keyDown, 0);
    // The 7 survived both screens, and the keys work again: 7 + 1 = 8.
    PressKeys("1 +");
    EXPECT_EQ(calc.X, 8);
}

TEST(FaceInfoScreens, GRclTogglesAndTheTurnedCloseMarkWorks) {
    FreshFace();
    PressKeys("12 RCL g f g RCL");
    ASSERT_EQ(calc.screen, RegistersScreen);
    TapPoint(240 - 15, 294 - 20);  // the close mark, near the bottom-right corner
    EXPECT_EQ(calc.screen, FaceScreen);
    PressKeys("RCL g RCL");
    EXPECT_EQ(calc.screen, RegistersScreen);
}

TEST(FaceInfoScreens, TheRegisterWindowShowsTheValues) {
    FreshFace();
    PressKeys("360 n g 7 g RCL");
    ASSERT_EQ(calc.screen, RegistersScreen);
    // The financial lines and the data storage lines carry text; the rest of the panel is clear.
    EXPECT_GT(InkIn(25, 110, 34, 280), 0);    // N : 360.00 and FV
    EXPECT_GT(InkIn(105, 110, 114, 280), 0);  // R0 and R.0
}

}  // namespace
