// Inside the platform layer: the glyph atlas of the browser build. The face generator renders
// the display's fonts with FreeType at build time (tools/make_face/font_atlas.cpp) and writes
// them as a C++ source of these tables, so that the page draws the desktop's very glyphs
// without a font renderer of its own. The larger scales' fonts come later, from the files the
// page fetches for the device's pixel ratio (web/web_art.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct AtlasGlyph {
    uint32_t character;  // 0 is the face's missing glyph, drawn for characters not in the atlas
    int16_t advance, left, top, width, height;  // as in Glyph
    uint32_t offset;                            // of the coverage in ATLAS_COVERAGE
};

struct AtlasFont {
    int pixelHeight;
    bool cellHeight;  // as FontCreate takes them
    int cell, ascent;
    const AtlasGlyph* glyphs;  // by character, ascending
    size_t glyphCount;
};

extern const uint8_t ATLAS_COVERAGE[];
extern const AtlasFont ATLAS_FONTS[];
extern const size_t ATLAS_FONT_COUNT;

// Adds a font at another size, its glyphs' offsets counted from coverage. The font, its glyphs
// and the coverage stay where they are for the program's life.
void AddAtlasFont(const AtlasFont& font, const uint8_t* coverage);
