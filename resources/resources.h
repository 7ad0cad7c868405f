// The calculator's pictures: the face (200), the information panel (201), the pressed keys
// (100 to 138) and the icon (300), as 8-bit palette BMP files built into the program.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a BMP resource by id, or nullptr (size 0) when there is none.
const uint8_t* ResourceBytes(int id, size_t& size);
