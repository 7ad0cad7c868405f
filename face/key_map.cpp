// The keyboard map on the face: while Alt is held every key of the face shows, on its top, the
// keyboard key that presses it (the first of the map's keys for it), as the character it types
// or a short name.
#include <iterator>
#include <string>
#include <string_view>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "face/face.h"
#include "face/key_places.h"
#include "presentation/keymap.h"

namespace {

bool keyMapShown = false;

// Keys that type no character, by their X names, and what their caption says.
struct ShortName {
    const char* name;
    const char16_t* caption;
};
// clang-format off
const ShortName SHORT_NAMES[] = {
    // X keysym name  caption    row
    {"Return",        u"Enter"}, // 0
    {"KP_Enter",      u"Enter"}, // 1
    {"BackSpace",     u"Bksp"},  // 2
    {"Escape",        u"Esc"},   // 3
    {"Delete",        u"Del"},   // 4
    {"Insert",        u"Ins"},   // 5
    {"Up",            u"\u2191"},// 6
    {"Down",          u"\u2193"},// 7
    {"Left",          u"\u2190"},// 8
    {"Right",         u"\u2192"},// 9
    {"Prior",         u"PgUp"},  // 10
    {"Next",          u"PgDn"},  // 11
};
// clang-format on
static_assert(std::size(SHORT_NAMES) == 12);

constexpr Color CAPTION_BACK = Rgb(255, 255, 255);
constexpr Color CAPTION_TEXT = Rgb(0, 0, 0);
constexpr int CAPTION_INSET = 2;  // from the key's edges along its width
// The band covers the key's top face, across the surface: all of it but the front that carries
// the g label, 13 rows of a key of 25 and 61 of ENTER, which is two keys tall and has its
// letters one below the other, so that no letter of a label is left showing beside a caption.
constexpr int CAPTION_UNCOVERED = 12;  // the front and the rims

}  // namespace

std::u16string KeyCaption(std::string_view keyName) {
    bool shift = false;
    if (keyName.substr(0, 6) == "shift+") {
        shift = true;
        keyName.remove_prefix(6);
    }
    if (keyName.substr(0, 3) == "KP_" && keyName.size() == 4) keyName.remove_prefix(3);
    if (char32_t c = CharacterOfKeysymName(keyName)) {
        if (shift && c >= U'a' && c <= U'z') c = c - U'a' + U'A';  // shift+s is typed as S
        return std::u16string(1, static_cast<char16_t>(c));
    }
    for (const ShortName& row : SHORT_NAMES)
        if (keyName == row.name) return row.caption;
    std::u16string caption;
    for (char c : keyName) caption += static_cast<char16_t>(c);  // F5, KP_Add
    return caption;
}

void SetKeyMapShown(bool shown) { keyMapShown = shown; }
bool KeyMapShown() { return keyMapShown; }

// Each caption covers the key's top face: a white band with the caption centred along the key,
// reading as the face's texts do. On the turned face the whole map is turned with it.
void PaintKeyMap() {
    if (!keyMapShown || calc.screen != FaceScreen) return;
    // The font measures surface pixels; the places here are face pixels.
    const int k = SurfaceScale();
    const int cell = (FontCellHeight(SmallFont()) + k / 2) / k;
    for (int index = 0; index < KEY_COUNT; ++index) {
        std::string_view keys = KeyboardKeysOf(index);
        if (keys.empty()) continue;
        const std::u16string caption = KeyCaption(keys.substr(0, keys.find(',')));
        const KeyPlace& key = KEY_PLACES[index];
        const int rows = key.width - CAPTION_UNCOVERED;
        const int left = static_cast<int>(key.x) + 1, right = left + rows;
        const int top = static_cast<int>(key.y) + CAPTION_INSET;
        const int bottom = static_cast<int>(key.y) + key.height - CAPTION_INSET;
        const int advance = (TextAdvance(SmallFont(), caption.c_str(), caption.size()) + k / 2) / k;
        int x = left + (rows - cell) / 2;
        int y = (top + bottom + advance) / 2;  // upwards text ends above its reference point
        DisplayRect band = {left, top, right, bottom};
        if (calc.rotated180) {
            band = {SURFACE_WIDTH - right, SURFACE_HEIGHT - bottom, SURFACE_WIDTH - left,
                    SURFACE_HEIGHT - top};
            x = SURFACE_WIDTH - x;
            y = SURFACE_HEIGHT - y;
        }
        FillFaceRect(band, CAPTION_BACK);
        DrawCalcText(SmallFont(), x, y, caption.c_str(), caption.size(), CAPTION_TEXT,
                     CAPTION_BACK);
    }
}
