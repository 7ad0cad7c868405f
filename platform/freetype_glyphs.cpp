// FreeType glyphs: the face's cell from its metrics, and glyphs rendered in 256 greys.
#include "platform/freetype_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace {
// Opens font files with FreeType at a wanted size and turns characters into grey coverage.
// OpenSizedFace starts the library on first use, works out the em and the cell, and keeps the face
// and its cell in a SizedFace until CloseSizedFace. The library is shared by all faces and stays
// up. Each face has a single glyph slot that the next load overwrites, so RenderGlyph copies the
// pixels out.
FT_Library library = nullptr;
}

struct SizedFace {
    FT_Face face = nullptr;
    FontCell cell;
};

SizedFace* OpenSizedFace(const std::string& path, int index, int pixelHeight, bool cellHeight) {
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;

    // The cell is the face's ascent plus descent (the Windows metrics of the OS/2 table when
    // there are any); a cell height gives the em size from it, a character height is the em.
    double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // FreeType gives the descender as a negative number below the baseline.
    double ascent = face->ascender, descent = -face->descender;
    if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) ascent = units, descent = 0;
    // With 1000 units, ascent 900 and descent 300, a cell height of 24 gives an em of 20 and a
    // baseline at 18; a character height of 24 gives a cell of 29.
    int em = cellHeight ? static_cast<int>(std::lround(pixelHeight * units / (ascent + descent)))
                        : pixelHeight;
    em = std::max(em, 1);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    SizedFace* sized = new SizedFace;
    sized->face = face;
    sized->cell.cell =
        cellHeight ? pixelHeight : static_cast<int>(std::lround(em * (ascent + descent) / units));
    sized->cell.ascent =
        std::min(static_cast<int>(std::lround(em * ascent / units)), sized->cell.cell);
    return sized;
}

void CloseSizedFace(SizedFace* face) {
    if (!face) return;
    FT_Done_Face(face->face);
    delete face;
}

FontCell SizedFaceCell(const SizedFace& face) { return face.cell; }

Glyph RenderGlyph(SizedFace& face, char32_t character) {
    Glyph glyph;
    FT_UInt index = FT_Get_Char_Index(face.face, character);
    if (FT_Load_Glyph(face.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
        return glyph;
    FT_GlyphSlot slot = face.face->glyph;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // From here on a failure still returns the advance, so the pen moves on without coverage.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    const uint8_t* row = bitmap.buffer;
    // With a negative pitch the top row is stored last: for 3 rows and pitch -8, reading starts 16
    // bytes in and steps back.
    if (bitmap.pitch < 0) row -= static_cast<ptrdiff_t>(glyph.height - 1) * bitmap.pitch;
    for (int v = 0; v < glyph.height; ++v, row += bitmap.pitch)
        std::copy(row, row + glyph.width,
                  glyph.coverage.begin() + static_cast<ptrdiff_t>(v) * glyph.width);
    return glyph;
}
