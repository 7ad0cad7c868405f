// The browser's glyph source: the glyph atlas that the face generator rendered with FreeType
// from the desktop's face at build time. A font is one of the atlas's sizes; characters the
// atlas lacks show the face's missing glyph, as FreeType shows them on the desktop.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/font_atlas.h"
#include "platform/glyphs.h"

struct Font {
    const AtlasFont* atlas = nullptr;
    const uint8_t* coverage = nullptr;  // of the atlas's glyphs
    const TextTurn* turn = nullptr;
    std::unordered_map<char32_t, Glyph> glyphs;  // unpacked from the atlas on first use
};

namespace {

struct AddedFont {
    AtlasFont font;
    const uint8_t* coverage;
};
std::deque<AddedFont> addedFonts;  // made and read under the machine's guard; never moved

}  // namespace

void AddAtlasFont(const AtlasFont& font, const uint8_t* coverage) {
    addedFonts.push_back({font, coverage});
}

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

bool FontReady(Font&) { return true; }  // the atlas is built in
FontCell CellOf(const Font& font) { return {font.atlas->cell, font.atlas->ascent}; }
const TextTurn& TurnOf(const Font& font) { return *font.turn; }

const Glyph& GlyphOf(Font& font, char32_t character) {
    auto found = font.glyphs.find(character);
    if (found != font.glyphs.end()) return found->second;
    const AtlasGlyph* first = font.atlas->glyphs;
    const AtlasGlyph* last = first + font.atlas->glyphCount;
    const AtlasGlyph* at = std::lower_bound(
        first, last, character, [](const AtlasGlyph& g, char32_t c) { return g.character < c; });
    if (at == last || at->character != character) at = first;  // the missing glyph
    Glyph& glyph = font.glyphs[character];
    glyph.advance = at->advance;
    glyph.left = at->left;
    glyph.top = at->top;
    glyph.width = at->width;
    glyph.height = at->height;
    const uint8_t* coverage = font.coverage + at->offset;
    glyph.coverage.assign(coverage, coverage + static_cast<size_t>(at->width) * at->height);
    return glyph;
}

Font* FontCreate(int pixelHeight, bool cellHeight, int escapement) {
    const TextTurn* turn = TextTurnOf(escapement);
    if (!turn) return nullptr;
    for (size_t k = 0; k < ATLAS_FONT_COUNT; ++k) {
        const AtlasFont& atlas = ATLAS_FONTS[k];
        if (atlas.pixelHeight == pixelHeight && atlas.cellHeight == cellHeight)
            return new Font{&atlas, ATLAS_COVERAGE, turn, {}};
    }
    for (const AddedFont& added : addedFonts) {
        if (added.font.pixelHeight == pixelHeight && added.font.cellHeight == cellHeight)
            return new Font{&added.font, added.coverage, turn, {}};
    }
    return nullptr;
}

void FontFree(Font* font) {
    std::lock_guard<std::mutex> guard(FontLock());
    delete font;
}
