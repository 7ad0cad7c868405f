// The calculator's pictures: the face (200), the information panel (201), the pressed keys
// (100 to 138) and the icon (300), as 8-bit palette BMP files built into the program. The face,
// the panel and the pressed keys are also drawn at the scales 2 to ART_SCALES, each picture
// that many times larger in both directions, under the ids ScaledResourceId gives; those are
// 8-bit palette PNG files.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a BMP resource by id, or nullptr (size 0) when there is none.
const uint8_t* ResourceBytes(int id, size_t& size);
// Adds a picture to the built-in ones: the browser build's larger scales, which the page fetches.
// The bytes stay where they are for the program's life; a later one of the same id wins.
void AddResource(int id, const uint8_t* bytes, size_t size);

// The largest scale the pictures are drawn at.
constexpr int ART_SCALES = 8;
// The id of picture `id` drawn at `scale`: the id itself at scale 1, 1000 x scale + id above.
constexpr int ScaledResourceId(int id, int scale) { return scale <= 1 ? id : 1000 * scale + id; }
