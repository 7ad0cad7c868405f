// The files of the browser's larger scales (web_scales.h).
#include "tools/make_face/web_scales.h"

#include "platform/run_length.h"
#include "tools/make_face/font_atlas.h"
#include "tools/make_face/image_files.h"

namespace {

// Shifting makes the byte order independent of the machine: 258 is written as 2, 1, 0, 0.
void Put(std::vector<uint8_t>& out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}
// Negative numbers, such as a glyph's left offset, go out as two's complement, and the reader
// casts them back.
void PutSigned(std::vector<uint8_t>& out, int value) { Put(out, static_cast<uint32_t>(value)); }
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(tag[k]));
}

}  // namespace

// Gathers the whole content in memory, then codes and writes it. TakeWebArt reads purely by
// position, so a change in the order or number of fields here needs the same change there.
bool WriteWebScale(const std::string& fontsDir, const std::string& path, int scale,
                   const std::vector<WebPicture>& pictures) {
    std::vector<AtlasFontGlyphs> fonts;
    if (!RenderAtlasFonts(fontsDir, scale, fonts)) return false;
    std::vector<uint8_t> art;
    PutTag(art, "VLAS");
    Put(art, scale);
    Put(art, pictures.size());
    for (const WebPicture& picture : pictures) {
        Put(art, picture.id);
        Put(art, picture.bmp.size());
        art.insert(art.end(), picture.bmp.begin(), picture.bmp.end());
    }
    Put(art, fonts.size());
    for (const AtlasFontGlyphs& font : fonts) {
        PutSigned(art, font.pixelHeight);
        Put(art, font.cellHeight ? 1 : 0);
        PutSigned(art, font.cell.cell);
        PutSigned(art, font.cell.ascent);
        Put(art, font.characters.size());
        size_t coverage = 0;
        for (size_t k = 0; k < font.characters.size(); ++k) {
            const Glyph& glyph = font.glyphs[k];
            // TakeWebArt refuses the file unless the characters ascend strictly from 0.
            Put(art, font.characters[k]);
            for (int value : {glyph.advance, glyph.left, glyph.top, glyph.width, glyph.height})
                PutSigned(art, value);
            coverage += glyph.coverage.size();
        }
        // No offsets are stored: the reader adds up width times height per glyph and refuses the
        // file if this total differs.
        Put(art, coverage);
        for (const Glyph& glyph : font.glyphs)
            art.insert(art.end(), glyph.coverage.begin(), glyph.coverage.end());
    }
    std::vector<uint8_t> file;
    PutTag(file, "VLRL");
    // The size before coding, kept outside the coded part because the reader needs it to decode.
    Put(file, art.size());
    const std::vector<uint8_t> coded = RunLengthEncode(art.data(), art.size());
    file.insert(file.end(), coded.begin(), coded.end());
    return WriteBytes(path, file);
}
