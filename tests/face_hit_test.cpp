// The hit test of the face: key places, the gaps between rows and columns, the wide ENTER key,
// the bottom edge, and the face turned by 180 degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/face.h"
#include "face/window.h"
#include "presentation/keymap.h"
#include "tests/face_fixture.h"

namespace {

struct HitCase {
    int x, y;
    bool turned;
    int row, column;  // -1 where the test misses
};

// clang-format off
const HitCase HIT_CASES[] = {
    // x        y          turned row col
    {64,        4,         false, 0,  0},   // first pixel of the first key
    {89,        29,        false, 0,  0},   // last pixel of the first key
    {63,        4,         false, 0,  -1},  // dx 0 is no column
    {90,        4,         false, 0,  -1},  // column gap, remainder 27
    {111,       4,         false, 0,  -1},  // column gap, remainder 48
    {112,       4,         false, 0,  1},
    {236,       4,         false, 0,  3},
    {237,       4,         false, 0,  -1},
    {64,        3,         false, -1, 0},   // dy 0 is no row
    {64,        30,        false, -1, 0},   // row gap, remainder 27
    {64,        31,        false, -1, 0},   // row gap, remainder 28
    {64,        32,        false, 1,  0},
    {64,        290,       false, 9,  0},   // last pixel of the bottom row
    {64,        293,       false, -1, 0},   // row quotient 10
    {161,       120,       false, 4,  2},   // ENTER, dx 98
    {236,       120,       false, 4,  2},   // ENTER, dx 173: the place of column 3 is still ENTER
    {193,       120,       false, 4,  2},   // ENTER across the gap between columns 2 and 3
    {160,       120,       false, 4,  -1},  // dx 97: the gap before ENTER
    {237,       120,       false, 4,  -1},  // dx 174
    {193,       91,        false, 3,  -1},  // the same x one row up is that gap
    {176,       290,       true,  0,  0},   // the first key, turned
    {240 - 89,  294 - 29,  true,  0,  0},
    {64,        0,         true,  -1, 2},   // y 0 and 1 turned are row quotient 10
    {64,        1,         true,  -1, 2},
    {240 - 161, 294 - 120, true,  4,  2},   // ENTER turned
    {240 - 90,  294 - 4,   true,  0,  -1},  // column gap turned
};
// clang-format on

class FaceHitTest : public ::testing::TestWithParam<HitCase> {
protected:
    void TearDown() override { calc.rotated180 = 0; }
};

TEST_P(FaceHitTest, FindsTheKeyOnTheGrid) {
    const HitCase& c = GetParam();
    calc.rotated180 = c.turned;
    int row = 99, column = 99;
    const bool hit = HitTestKey(c.x, c.y, row, column);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(hit, c.row >= 0 && c.column >= 0);
}

INSTANTIATE_TEST_SUITE_P(Points, FaceHitTest, ::testing::ValuesIn(HIT_CASES));

// Every point of the unturned face and its mirror on the turned face hit the same key.
TEST(FaceHitTestMirror, TurnedPointsHitTheSameKeys) {
    for (int x = 0; x <= 240; ++x) {
        for (int y = 0; y <= 294; ++y) {
            int row = 0, column = 0, turnedRow = 0, turnedColumn = 0;
            calc.rotated180 = 0;
            const bool hit = HitTestKey(x, y, row, column);
            calc.rotated180 = 1;
            const bool turnedHit = HitTestKey(240 - x, 294 - y, turnedRow, turnedColumn);
            ASSERT_EQ(hit, turnedHit) << x << "," << y;
            ASSERT_EQ(row, turnedRow) << x << "," << y;
            ASSERT_EQ(column, turnedColumn) << x << "," << y;
            // Row 4 column 3 is the lower half of ENTER and is never reported.
            ASSERT_FALSE(hit && row == 4 && column == 3) << x << "," << y;
        }
    }
    calc.rotated180 = 0;
}

}  // namespace

// The physical keyboard presses a key at the point the window is given for each of its
// keyboard keys; a key outside the map has no point.
TEST(FaceDesktopKeyIndex, EveryKeyboardKeyNamesItsFaceKey) {
    FreshFace();
    for (int turned = 0; turned < 2; ++turned) {
        calc.rotated180 = turned;
        for (int index = 0; index < 40; ++index) {
            std::string_view keys = KeyboardKeysOf(index);
            EXPECT_EQ(keys.empty(), index == 19);  // only the lower half of ENTER has none
            while (!keys.empty()) {
                const std::string key(keys.substr(0, keys.find(',')));
                keys.remove_prefix(std::min(keys.size(), key.size() + 1));
                EXPECT_EQ(DesktopKeyIndex(key.c_str()), index) << key;
            }
            // The key's middle, where an information screen takes its touch, hits the key.
            if (index == 19) continue;
            int x = -1, y = -1, row = -1, column = -1;
            KeyCenter(index, x, y);
            ASSERT_TRUE(HitTestKey(x, y, row, column)) << index;
            EXPECT_EQ(4 * row + column, index) << index << (turned ? " turned" : "");
        }
    }
    calc.rotated180 = 0;
    for (const char* none : {"Q", "ctrl+c", "F1", "ENTER", ""})
        EXPECT_LT(DesktopKeyIndex(none), 0) << none;
}

// A tap beside the keys does nothing at the touch and nothing at the lift.
TEST(FaceHitTestWindow, ATapBesideTheKeysDoesNothing) {
    FreshFace();
    PressKeys("7");
    for (auto [x, y] : {std::pair{30, 150}, {100, 120}, {64, 293}}) {
        HeadlessSend(MsgStylusDown, x, y, 0);
        EXPECT_EQ(calc.keyDown, 0);
        HeadlessSend(MsgStylusUp, x, y, 0);
    }
    EXPECT_EQ(Display(), "7");
    EXPECT_EQ(calc.entryState, Entering);
}
