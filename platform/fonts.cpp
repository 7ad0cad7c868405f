// The desktop's glyph source: a sans-serif face found with fontconfig and rasterised by
// FreeType, sized as the calculator asks (the whole cell or the character height). Glyphs are
// rendered upright once and kept per font; text_layout.cpp lays them out and turns them.
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/freetype_glyphs.h"

namespace {

// Families in the order they are tried: the condensed face fits the display band best.
const char* const FONT_FAMILIES[] = {"DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"};

struct FontFile {
    bool searched = false;
    std::string path;
    int index = 0;
};
FontFile fontFile;

bool HasFamily(FcPattern* pattern, const char* family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

// The regular upright face of the first family fontconfig really has; for the generic
// "sans-serif" whatever it matches.
void FindFontFile() {
    fontFile.searched = true;
    if (!FcInit()) return;
    for (const char* family : FONT_FAMILIES) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        bool generic = std::string(family) == "sans-serif";
        FcChar8* file = nullptr;
        int index = 0;
        if ((generic || HasFamily(match, family)) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            fontFile.path = reinterpret_cast<const char*>(file);
            fontFile.index = index;
        }
        FcPatternDestroy(match);
        if (!fontFile.path.empty()) return;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Debian's fontconfig 2.14 loses a few bytes while it parses its configuration files, out of
// our reach; the leak checker of the sanitizer builds is told to pass over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The note about the suppressions used would end up in what a script reads from the program.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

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
    if (!fontFile.searched) FindFontFile();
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
