// The glyph atlas of the browser build: the display's fonts rendered at build time.
#pragma once

#include <string>

// Renders the fonts of the display line and of the small print from the DejaVu Sans Condensed
// file in fontsDir, as the desktop renders them, and writes the atlas as a C++ source
// (platform/font_atlas.h). False when the font cannot be opened or the file not written.
bool WriteFontAtlas(const std::string& fontsDir, const std::string& path);
