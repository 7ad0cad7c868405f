// The places and pressed pictures of the keys.
#include "face/key_places.h"

#include <iterator>

// clang-format off
constexpr KeyPlace KEY_PLACES[KEY_COUNT] = {
    //  x    y  bmp  w   h        index
    { 66,   3, 109, 25, 26},  // 0
    {114,   3, 119, 25, 26},  // 1
    {162,   3, 129, 25, 26},  // 2
    {210,   3, 138, 25, 26},  // 3
    { 66,  32, 108, 25, 26},  // 4
    {114,  32, 118, 25, 26},  // 5
    {162,  32, 128, 25, 26},  // 6
    {210,  32, 137, 25, 26},  // 7
    { 66,  61, 107, 25, 26},  // 8
    {114,  61, 117, 25, 26},  // 9
    {162,  61, 127, 25, 26},  // 10
    {210,  61, 136, 25, 26},  // 11
    { 66,  90, 106, 25, 26},  // 12
    {114,  90, 116, 25, 26},  // 13
    {162,  90, 126, 25, 26},  // 14
    {210,  90, 135, 25, 26},  // 15
    { 66, 119, 105, 25, 26},  // 16
    {114, 119, 115, 25, 26},  // 17
    {162, 119, 125, 73, 26},  // 18
    {162, 119, 125, 73, 26},  // 19, repeats 18
    { 66, 148, 104, 25, 26},  // 20
    {114, 148, 114, 25, 26},  // 21
    {162, 148, 124, 25, 26},  // 22
    {210, 148, 134, 25, 26},  // 23
    { 66, 177, 103, 25, 26},  // 24
    {114, 177, 113, 25, 26},  // 25
    {162, 177, 123, 25, 26},  // 26
    {210, 177, 133, 25, 26},  // 27
    { 66, 206, 102, 25, 26},  // 28
    {114, 206, 112, 25, 26},  // 29
    {162, 206, 122, 25, 26},  // 30
    {210, 206, 132, 25, 26},  // 31
    { 66, 235, 101, 25, 26},  // 32
    {114, 235, 111, 25, 26},  // 33
    {162, 235, 121, 25, 26},  // 34
    {210, 235, 131, 25, 26},  // 35
    { 66, 264, 100, 25, 26},  // 36
    {114, 264, 110, 25, 26},  // 37
    {162, 264, 120, 25, 26},  // 38
    {210, 264, 130, 25, 26},  // 39
};
// clang-format on
static_assert(std::size(KEY_PLACES) == KEY_COUNT);

namespace {

// x of the four columns; y is 3 + 29 x row.
constexpr uint32_t COLUMN_X[4] = {66, 114, 162, 210};

// Every row sits where its index puts it (x by column, y = 3 + 29 x row), so a row moved or
// left out shows at compile time. Index 19 repeats ENTER.
constexpr bool RowsMatchTheirIndex() {
    for (int index = 0; index < KEY_COUNT; ++index) {
        const KeyPlace& key = KEY_PLACES[index];
        int row = index / 4;
        int column = index == 19 ? 2 : index % 4;
        if (key.x != COLUMN_X[column] || key.y != static_cast<uint32_t>(3 + 29 * row)) return false;
        if (key.width != (index == 18 || index == 19 ? 73 : 25) || key.height != 26) return false;
    }
    return KEY_PLACES[19].x == KEY_PLACES[18].x &&
           KEY_PLACES[19].bitmapId == KEY_PLACES[18].bitmapId;
}
static_assert(RowsMatchTheirIndex());

}  // namespace
