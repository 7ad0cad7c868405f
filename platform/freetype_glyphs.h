// Inside the platform layer: a font file opened with FreeType at the size the calculator asks,
// and its glyphs rendered upright. Shared by the desktop's glyph source (fonts.cpp) and the face
// generator, which renders the same glyphs into the browser's glyph atlas at build time, so both
// show the same pixels. Not thread-safe: callers serialise the calls (FontLock on the desktop).
#pragma once

#include <string>

#include "platform/glyphs.h"

struct SizedFace;

// Opens face `index` of the file at a pixel height: cellHeight true takes the height as the
// whole cell (ascent + descent), false as the em. Null when the file cannot be opened or sized.
SizedFace* OpenSizedFace(const std::string& path, int index, int pixelHeight, bool cellHeight);
void CloseSizedFace(SizedFace* face);
FontCell SizedFaceCell(const SizedFace& face);
// The glyph of a character as FreeType renders it (the face's missing glyph for a character it
// lacks); an empty glyph when it cannot be rendered.
Glyph RenderGlyph(SizedFace& face, char32_t character);

// The file and face index of the sans-serif face the desktop draws its texts with, as
// fontconfig finds it (font_files.cpp); false when there is none.
bool FindFontFile(std::string& path, int& index);
