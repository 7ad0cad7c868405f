// The larger scales of the web face: the pictures and the glyphs of one scale, as the face
// generator writes them (tools/make_face/web_scales.h), taken in for the face to draw with.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the file and adds its pictures and fonts; answers its scale, or 0 for a file that is
// damaged or of no scale from 2 to MAX_SURFACE_SCALE, which adds nothing. Call under the
// machine's guard.
int TakeWebArt(const uint8_t* bytes, size_t size);
