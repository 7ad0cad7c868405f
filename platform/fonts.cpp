// The desktop's glyph source: a sans-serif face found with fontconfig (font_files.cpp) and
// rasterised by FreeType (freetype_glyphs.cpp), sized as the calculator asks (the whole cell or
// the character height). Glyphs are rendered upright once and kept per font; text_layout.cpp lays
// them out and turns them.
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/freetype_glyphs.h"

namespace {

// The face file, looked for once, when the first font is used.
struct FontFile {
    bool searched = false;
    std::string path;
    int index = 0;
};
FontFile fontFile;

}  // namespace

struct Font {
    int pixelHeight = 0;
    bool cellHeight = false;
    bool loaded = false;        // the face was looked for (it may not have been found)
    SizedFace* face = nullptr;  // null when there is none
    const TextTurn* turn = nullptr;
    std::unordered_map<char32_t, Glyph> glyphs;
};

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

// Finds and opens the face at the font's size the first time the font is used, under FontLock;
// false when there is none.
bool FontReady(Font& font) {
    if (font.loaded) return font.face != nullptr;
    font.loaded = true;
    if (!fontFile.searched) {
        fontFile.searched = true;
        if (!FindFontFile(fontFile.path, fontFile.index)) fontFile.path.clear();
    }
    if (fontFile.path.empty()) return false;
    font.face = OpenSizedFace(fontFile.path, fontFile.index, font.pixelHeight, font.cellHeight);
    return font.face != nullptr;
}

FontCell CellOf(const Font& font) { return SizedFaceCell(*font.face); }
const TextTurn& TurnOf(const Font& font) { return *font.turn; }

const Glyph& GlyphOf(Font& font, char32_t character) {
    auto found = font.glyphs.find(character);
    if (found != font.glyphs.end()) return found->second;
    return font.glyphs[character] = RenderGlyph(*font.face, character);
}

Font* FontCreate(int pixelHeight, bool cellHeight, int escapement) {
    if (pixelHeight <= 0 || pixelHeight > 1000) return nullptr;
    const TextTurn* turn = TextTurnOf(escapement);
    if (!turn) return nullptr;
    Font* font = new Font;
    font->pixelHeight = pixelHeight;
    font->cellHeight = cellHeight;
    font->turn = turn;
    return font;
}

void FontFree(Font* font) {
    if (!font) return;
    std::lock_guard<std::mutex> guard(FontLock());
    CloseSizedFace(font->face);
    delete font;
}
