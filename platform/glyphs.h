// Inside the platform layer: the glyphs behind the text procedures of platform.h. A glyph source
// gives each font's cell and its glyphs rendered upright; text_layout.cpp lays them out, turns
// them by the font's escapement and blends them into an image. On the desktop the source is
// FreeType with the face fontconfig finds (fonts.cpp); in the browser it is the glyph atlas that
// the face generator rendered from the same face at build time (web_fonts.cpp).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform.h"

// A glyph rendered upright: its grey coverage and where it sits from the pen on the baseline.
struct Glyph {
    int advance = 0;  // pixels the pen moves on
    int left = 0;     // coverage column 0, from the pen
    int top = 0;      // coverage row 0, above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // 0 (background) to 255 (text), width x height
};

// Where pixel (u, v) of the upright text (u along the text from the reference point, v down
// from the top of the cell) lands for an escapement: at (x + xu u + xv v + dx,
// y + yu u + yv v + dy) for the reference point (x, y).
struct TextTurn {
    int escapement;
    int xu, xv, dx;
    int yu, yv, dy;
};

// The turn of an escapement, or null when it is no multiple of 900 from 0 to 2700.
const TextTurn* TextTurnOf(int escapement);

// The cell of a font: ascent plus descent, and the baseline below the top of the cell.
struct FontCell {
    int cell = 0;
    int ascent = 0;
};

// Provided by the glyph source. FontLock guards the sources' glyph caches; the text procedures
// hold it while they read glyphs. FontReady opens the font's face when it is first used and
// answers whether there is one; the text procedures draw and measure nothing without it, and
// ask the cell and the glyphs only with it. GlyphOf answers the glyph of a character (the face's
// missing glyph for a character it lacks); the reference stays valid while the font lives.
std::mutex& FontLock();
bool FontReady(Font& font);
FontCell CellOf(const Font& font);
const TextTurn& TurnOf(const Font& font);
const Glyph& GlyphOf(Font& font, char32_t character);
