// Where the keys lie on the face and their pressed pictures: the face's own part of every key,
// one row per key in key index order (engine/keys.h). What a key does is the dispatch's
// (KEY_TABLE), what it is called the key facts' (engine/key_facts.h).
#pragma once

#include <cstdint>

#include "engine/keys.h"

struct KeyPlace {
    uint32_t x, y;      // top-left corner on the 240 x 294 face
    uint16_t bitmapId;  // resource id of the pressed image
    uint8_t width, height;
};

extern const KeyPlace KEY_PLACES[KEY_COUNT];
