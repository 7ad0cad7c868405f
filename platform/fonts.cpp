// Fonts and text: a sans-serif face found with fontconfig and rasterised by FreeType, sized as
// the calculator asks (the whole cell or the character height), drawn with an opaque background
// box and turned by its escapement. Glyphs are rendered upright once, kept per font, and turned
// pixel by pixel, so that turned text is as crisp as upright text.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/image.h"

namespace {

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
// from the top of the cell) lands for each escapement: at (x + xu u + xv v + dx,
// y + yu u + yv v + dy) for the reference point (x, y).
struct TextTurn {
    int escapement;
    int xu, xv, dx;
    int yu, yv, dy;
};

// clang-format off
const TextTurn TEXT_TURNS[] = {
    // escapement  xu  xv  dx    yu  yv  dy      text runs
    {0,             1,  0,  0,    0,  1,  0},    // left to right
    {900,           0,  1,  0,   -1,  0, -1},    // upwards
    {1800,         -1,  0, -1,    0, -1, -1},    // right to left, upside down
    {2700,          0, -1, -1,    1,  0,  0},    // downwards
};
// clang-format on
static_assert(std::size(TEXT_TURNS) == 4);

// Families in the order they are tried: the condensed face fits the display band best.
const char* const FONT_FAMILIES[] = {"DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"};

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

FT_Library library = nullptr;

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

// One character of UTF-16 text from position at, which moves past it; a lone surrogate is
// the replacement character.
char32_t NextCharacter(const char16_t* text, size_t length, size_t& at) {
    char32_t unit = text[at++];
    if (unit >= 0xD800 && unit <= 0xDBFF && at < length && text[at] >= 0xDC00 && text[at] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[at++] - 0xDC00);
    if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
    return unit;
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
    bool loaded = false;  // the face was looked for (it may not have been found)
    FT_Face face = nullptr;
    int cell = 0;    // cell height: ascent + descent in pixels
    int ascent = 0;  // baseline below the top of the cell
    const TextTurn* turn = nullptr;
    std::unordered_map<char32_t, Glyph> glyphs;
};

namespace {

const Glyph& GlyphOf(Font& font, char32_t character) {
    auto found = font.glyphs.find(character);
    if (found != font.glyphs.end()) return found->second;
    Glyph& glyph = font.glyphs[character];
    FT_UInt index = FT_Get_Char_Index(font.face, character);
    if (FT_Load_Glyph(font.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
        return glyph;
    FT_GlyphSlot slot = font.face->glyph;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    const uint8_t* row = bitmap.buffer;
    if (bitmap.pitch < 0) row -= static_cast<ptrdiff_t>(glyph.height - 1) * bitmap.pitch;
    for (int v = 0; v < glyph.height; ++v, row += bitmap.pitch)
        std::copy(row, row + glyph.width,
                  glyph.coverage.begin() + static_cast<ptrdiff_t>(v) * glyph.width);
    return glyph;
}

int Blend(int back, int text, int coverage) {
    return back + ((text - back) * coverage + (text >= back ? 127 : -127)) / 255;
}

PixelColor BlendColor(PixelColor back, PixelColor text, int coverage) {
    return MakeColor(Blend(RedOf(back), RedOf(text), coverage),
                     Blend(GreenOf(back), GreenOf(text), coverage),
                     Blend(BlueOf(back), BlueOf(text), coverage));
}

}  // namespace

Font* FontCreate(int pixelHeight, bool cellHeight, int escapement) {
    if (pixelHeight <= 0 || pixelHeight > 1000) return nullptr;
    const TextTurn* turn = nullptr;
    for (const TextTurn& row : TEXT_TURNS)
        if (row.escapement == escapement) turn = &row;
    if (!turn) return nullptr;
    Font* font = new Font;
    font->pixelHeight = pixelHeight;
    font->cellHeight = cellHeight;
    font->turn = turn;
    return font;
}

namespace {

// Finds and opens the face at the font's size the first time the font is used, under FontLock;
// false when there is none.
bool LoadFace(Font& font) {
    if (font.loaded) return font.face != nullptr;
    font.loaded = true;
    if (!fontFile.searched) FindFontFile();
    if (fontFile.path.empty()) return false;
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.path.c_str(), fontFile.index, &face) != 0) return false;

    // The cell is the face's ascent plus descent (the Windows metrics of the OS/2 table when
    // there are any); a cell height gives the em size from it, a character height is the em.
    double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    double ascent = face->ascender, descent = -face->descender;
    if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) ascent = units, descent = 0;
    const int pixelHeight = font.pixelHeight;
    int em = font.cellHeight
                 ? static_cast<int>(std::lround(pixelHeight * units / (ascent + descent)))
                 : pixelHeight;
    em = std::max(em, 1);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
        FT_Done_Face(face);
        return false;
    }
    font.face = face;
    font.cell = font.cellHeight ? pixelHeight
                                : static_cast<int>(std::lround(em * (ascent + descent) / units));
    font.ascent = std::min(static_cast<int>(std::lround(em * ascent / units)), font.cell);
    return true;
}

}  // namespace

void FontFree(Font* font) {
    if (!font) return;
    std::lock_guard<std::mutex> guard(FontLock());
    if (font->face) FT_Done_Face(font->face);
    delete font;
}

int FontCellHeight(Font* font) {
    if (!font) return 0;
    std::lock_guard<std::mutex> guard(FontLock());
    return LoadFace(*font) ? font->cell : 0;
}

int TextAdvance(Font* font, const char16_t* text, size_t length) {
    if (!font || !text) return 0;
    std::lock_guard<std::mutex> guard(FontLock());
    if (!LoadFace(*font)) return 0;
    int advance = 0;
    for (size_t at = 0; at < length;)
        advance += GlyphOf(*font, NextCharacter(text, length, at)).advance;
    return advance;
}

// The text is laid out upright in a coverage strip that holds the background box (the advance
// by the cell) and every glyph's ink; overlapping ink adds up as if drawn one over the other.
// Each strip pixel is then turned to its place: inside the box it blends the text colour over
// the background colour, outside over the pixel already there.
void DrawText(Image* target, Font* font, int x, int y, const char16_t* text, size_t length,
              PixelColor textColor, PixelColor backColor) {
    if (!target || !font || !text) return;
    std::lock_guard<std::mutex> guard(FontLock());
    if (!LoadFace(*font)) return;
    struct Placed {
        const Glyph* glyph;
        int u, v;  // strip position of coverage (0, 0), relative to the reference point
    };
    std::vector<Placed> placed;
    int pen = 0;
    int uMin = 0, vMin = 0, uMax = 0, vMax = font->cell;
    for (size_t at = 0; at < length;) {
        const Glyph& glyph = GlyphOf(*font, NextCharacter(text, length, at));
        Placed place{&glyph, pen + glyph.left, font->ascent - glyph.top};
        if (glyph.width > 0 && glyph.height > 0) {
            placed.push_back(place);
            uMin = std::min(uMin, place.u);
            vMin = std::min(vMin, place.v);
            uMax = std::max(uMax, place.u + glyph.width);
            vMax = std::max(vMax, place.v + glyph.height);
        }
        pen += glyph.advance;
    }
    int advance = pen;
    uMax = std::max(uMax, advance);
    int stripWidth = uMax - uMin, stripHeight = vMax - vMin;
    std::vector<uint8_t> strip(static_cast<size_t>(stripWidth) * stripHeight, 0);
    for (const Placed& place : placed) {
        const Glyph& glyph = *place.glyph;
        for (int gv = 0; gv < glyph.height; ++gv) {
            for (int gu = 0; gu < glyph.width; ++gu) {
                int ink = glyph.coverage[static_cast<size_t>(gv) * glyph.width + gu];
                uint8_t& cell = strip[static_cast<size_t>(place.v + gv - vMin) * stripWidth +
                                      (place.u + gu - uMin)];
                cell = static_cast<uint8_t>(cell + ink - (cell * ink + 127) / 255);
            }
        }
    }
    const TextTurn& turn = *font->turn;
    for (int sv = 0; sv < stripHeight; ++sv) {
        for (int su = 0; su < stripWidth; ++su) {
            int u = su + uMin, v = sv + vMin;
            int coverage = strip[static_cast<size_t>(sv) * stripWidth + su];
            bool inBox = u >= 0 && u < advance && v >= 0 && v < font->cell;
            if (!inBox && coverage == 0) continue;
            int px = x + turn.xu * u + turn.xv * v + turn.dx;
            int py = y + turn.yu * u + turn.yv * v + turn.dy;
            if (px < 0 || py < 0 || px >= target->width || py >= target->height) continue;
            PixelColor base = inBox ? backColor : PixelAt(*target, px, py);
            PutPixel(*target, px, py, BlendColor(base, textColor, coverage));
        }
    }
}
