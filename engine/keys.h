// The face's keys as the engine knows them: forty places in ten rows of four, numbered row by
// row. The key table with the function of every key lives with the dispatch above the engine.
#pragma once

using KeyProcedure = void (*)();
// A key's function, given the index of the key it acts for.
using KeyFunction = void (*)(int key);

constexpr int KEY_ROWS = 10;
constexpr int KEY_COLUMNS = 4;
constexpr int KEY_COUNT = KEY_ROWS * KEY_COLUMNS;
constexpr int NO_KEY = -1;  // no key: a touch beside the keys, or no key held

// The index of the key at (row, column); index 19 is the lower half of ENTER.
constexpr int KeyIndex(int row, int column) { return KEY_COLUMNS * row + column; }
// ENTER stands in two places of the key grid; the upper one is the key, the lower one is never
// hit and never recorded.
constexpr int ENTER_INDEX = KeyIndex(4, 2);
constexpr int ENTER_LOWER_INDEX = KeyIndex(4, 3);
constexpr bool IsKeyPlace(int row, int column) {
    return row >= 0 && row < KEY_ROWS && column >= 0 && column < KEY_COLUMNS;
}
