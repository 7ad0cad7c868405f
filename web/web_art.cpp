// The files of the larger scales (web_art.h): run-length coded, then read number by number,
// every one checked against the file's end before the face may use it.
#include "web/web_art.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/font_atlas.h"
#include "platform/platform.h"
#include "platform/run_length.h"
#include "resources/resources.h"

namespace {

// No scale's pictures and glyphs come near this; a damaged size asks for no more.
constexpr size_t MAX_DECODED = 64u << 20;

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    uint32_t Next() {
        if (end - at < 4) {
            ok = false;
            return 0;
        }
        const uint32_t value = at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24;
        at += 4;
        return value;
    }
    int Signed() { return static_cast<int>(Next()); }
    bool Tag(const char* tag) {
        if (end - at < 4 || !std::equal(tag, tag + 4, at)) return ok = false;
        at += 4;
        return true;
    }
    // size bytes from here, or null when the file ends before them.
    const uint8_t* Take(size_t size) {
        if (!ok || static_cast<size_t>(end - at) < size) {
            ok = false;
            return nullptr;
        }
        const uint8_t* start = at;
        at += size;
        return start;
    }
};

struct TakenFont {
    AtlasFont font;
    std::vector<AtlasGlyph> glyphs;
    const uint8_t* coverage;  // in the decoded file
};

// Far more than a scale holds; a damaged count is refused before anything is made for it.
constexpr uint32_t MAX_PICTURES = 1000, MAX_FONTS = 16, MAX_GLYPHS = 0x10000;

// Kept for the program's life: the pictures and glyphs point into them.
std::deque<std::vector<uint8_t>> files;
std::deque<TakenFont> fonts;

}  // namespace

int TakeWebArt(const uint8_t* bytes, size_t size) {
    Reader coded{bytes, bytes + size};
    if (!coded.Tag("VLRL")) return 0;
    const uint32_t decodedSize = coded.Next();
    std::vector<uint8_t> art;
    if (!coded.ok || decodedSize > MAX_DECODED ||
        !RunLengthDecode(coded.at, coded.end - coded.at, decodedSize, art) ||
        art.size() != decodedSize)
        return 0;

    Reader in{art.data(), art.data() + art.size()};
    in.Tag("VLAS");
    const int scale = in.Signed();
    if (!in.ok || scale < 2 || scale > MAX_SURFACE_SCALE) return 0;
    struct Picture {
        int id;
        const uint8_t* bytes;
        size_t size;
    };
    const uint32_t pictureCount = in.Next();
    if (!in.ok || pictureCount > MAX_PICTURES) return 0;
    std::vector<Picture> pictures(pictureCount);
    for (Picture& picture : pictures) {
        picture.id = in.Signed();
        picture.size = in.Next();
        picture.bytes = in.Take(picture.size);
    }
    const uint32_t fontCount = in.Next();
    if (!in.ok || fontCount > MAX_FONTS) return 0;
    std::vector<TakenFont> taken(fontCount);
    for (TakenFont& font : taken) {
        font.font.pixelHeight = in.Signed();
        font.font.cellHeight = in.Next() != 0;
        font.font.cell = in.Signed();
        font.font.ascent = in.Signed();
        const uint32_t count = in.Next();
        if (!in.ok || count == 0 || count > MAX_GLYPHS) return 0;
        font.glyphs.resize(count);
        size_t offset = 0;
        for (AtlasGlyph& glyph : font.glyphs) {
            glyph.character = in.Next();
            glyph.advance = static_cast<int16_t>(in.Signed());
            glyph.left = static_cast<int16_t>(in.Signed());
            glyph.top = static_cast<int16_t>(in.Signed());
            glyph.width = static_cast<int16_t>(in.Signed());
            glyph.height = static_cast<int16_t>(in.Signed());
            if (glyph.width < 0 || glyph.height < 0) return 0;
            glyph.offset = static_cast<uint32_t>(offset);
            offset += static_cast<size_t>(glyph.width) * glyph.height;
        }
        // The glyphs are looked up by character: ascending, with the missing glyph 0 first.
        for (size_t k = 0; k < count; ++k)
            if (k == 0 ? font.glyphs[0].character != 0
                       : font.glyphs[k].character <= font.glyphs[k - 1].character)
                return 0;
        if (in.Next() != offset) return 0;
        font.font.glyphCount = count;
        font.coverage = in.Take(offset);
    }
    if (!in.ok || in.at != in.end) return 0;

    // Whole and sound: kept, and its pictures and fonts added.
    const uint8_t* base = art.data();
    files.push_back(std::move(art));
    const uint8_t* kept = files.back().data();  // the same bytes, moved without copying
    for (const Picture& picture : pictures)
        AddResource(picture.id, kept + (picture.bytes - base), picture.size);
    for (TakenFont& font : taken) {
        const uint8_t* coverage = kept + (font.coverage - base);
        fonts.push_back(std::move(font));
        TakenFont& stored = fonts.back();
        stored.font.glyphs = stored.glyphs.data();
        AddAtlasFont(stored.font, coverage);
    }
    return scale;
}
