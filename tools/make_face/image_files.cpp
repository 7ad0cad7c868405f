// Palette reduction by median cut with a few refining passes, the BMP encoder and the PNG
// writer of the face generator. Every choice breaks ties by colour value, so the result does
// not depend on the order in which colours were met.
#include "tools/make_face/image_files.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Reduces a canvas to a picture of at most 256 colours and encodes pictures as BMP or PNG.
// Quantise rounds the canvas to 8 bits, counts its colours, gives the forced ones the first
// palette entries and lets MedianCut and the refining passes fill the rest. The resulting
// IndexedImage can be turned, then encoded in memory by EncodeBmp or EncodePalettePng, whose bytes
// WriteBytes can store. WritePngFile bypasses the palette and writes a canvas straight to disk in
// full colour. No state is kept between calls.
struct Colour {
    uint32_t key;  // 0xRRGGBB, the sort order
    double r, g, b;
    double weight;  // pixels of this colour
};

// Packs red into the highest byte, so keys sort by red, then green, then blue, and equal keys mean
// equal colours.
uint32_t KeyOf(Rgb8 c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

double Channel(const Colour& c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

// A box is never empty: only boxes of two or more colours are split, and each half keeps at least
// one. Mean relies on this, as an empty set would divide by zero.
struct ColourBox {
    std::vector<Colour> colours;
    double error = 0;  // weighted squared distance of the colours to their mean
};

Rgb Mean(const std::vector<Colour>& colours) {
    double r = 0, g = 0, b = 0, w = 0;
    for (const Colour& c : colours) {
        r += c.r * c.weight;
        g += c.g * c.weight;
        b += c.b * c.weight;
        w += c.weight;
    }
    return {r / w, g / w, b / w};
}

// The error is a sum over pixels, not an average, so a large area with moderate variation can
// outrank a few stray pixels. Reds 0 and 10 with weights 1 and 3 have the mean 7.5 and the error
// 56.25 + 3 x 6.25 = 75. A box of one colour has practically none.
double BoxError(const std::vector<Colour>& colours) {
    Rgb m = Mean(colours);
    double e = 0;
    for (const Colour& c : colours) {
        double dr = c.r - m.r, dg = c.g - m.g, db = c.b - m.b;
        e += (dr * dr + dg * dg + db * db) * c.weight;
    }
    return e;
}

double Distance2(Rgb8 a, double r, double g, double b) {
    double dr = a.r - r, dg = a.g - g, db = a.b - b;
    return dr * dr + dg * dg + db * db;
}

// Median cut of the colours into at most `slots` boxes; returns their mean colours.
std::vector<Rgb8> MedianCut(std::vector<Colour> colours, int slots) {
    std::vector<ColourBox> boxes;
    boxes.push_back({std::move(colours), 0});
    boxes[0].error = BoxError(boxes[0].colours);
    // Each round splits the box with the largest error, the earlier one on a tie. Boxes of a
    // single colour cannot be split, so the loop can end with fewer than `slots` boxes.
    while (static_cast<int>(boxes.size()) < slots) {
        int pick = -1;
        for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
            if (boxes[k].colours.size() < 2) continue;
            if (pick < 0 || boxes[k].error > boxes[pick].error) pick = k;
        }
        if (pick < 0) break;
        std::vector<Colour>& set = boxes[pick].colours;
        // Split along the channel of the largest spread, at the weighted median.
        int axis = 0;
        // Starting below zero lets red be taken even when its spread is 0; the strict comparison
        // then keeps the earlier channel on equal spreads.
        double best = -1;
        for (int a = 0; a < 3; ++a) {
            double lo = 1e9, hi = -1e9;
            for (const Colour& c : set) {
                lo = std::min(lo, Channel(c, a));
                hi = std::max(hi, Channel(c, a));
            }
            if (hi - lo > best) {
                best = hi - lo;
                axis = a;
            }
        }
        // The key settles equal channel values, giving one fixed order and therefore one fixed
        // cut.
        std::sort(set.begin(), set.end(), [axis](const Colour& x, const Colour& y) {
            if (Channel(x, axis) != Channel(y, axis)) return Channel(x, axis) < Channel(y, axis);
            return x.key < y.key;
        });
        double total = 0;
        for (const Colour& c : set) total += c.weight;
        double running = 0;
        size_t cut = 1;
        // The lower half takes colours until it holds at least half the weight, but the loop stops
        // before the last colour so that the upper half is never empty. Weights 5, 1, 1 cut after
        // the first colour (10 >= 7); weights 1, 1, 6 never reach half and cut after the second.
        for (size_t k = 0; k + 1 < set.size(); ++k) {
            running += set[k].weight;
            cut = k + 1;
            if (running * 2 >= total) break;
        }
        ColourBox upper;
        upper.colours.assign(set.begin() + static_cast<long>(cut), set.end());
        set.resize(cut);
        // Both errors are computed before the push_back below, which may move the boxes in memory
        // and leave `set` dangling.
        boxes[pick].error = BoxError(set);
        upper.error = BoxError(upper.colours);
        boxes.push_back(std::move(upper));
    }
    std::vector<Rgb8> result;
    for (const ColourBox& box : boxes) result.push_back(ToRgb8(Mean(box.colours)));
    return result;
}

// The strict comparison gives ties to the lowest index, so in the refining passes a forced colour
// wins over a free one at the same distance.
int Nearest(const std::array<Rgb8, 256>& palette, int used, double r, double g, double b) {
    int best = 0;
    double bestDistance = 1e18;
    for (int k = 0; k < used; ++k) {
        double d = Distance2(palette[k], r, g, b);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

}  // namespace

// Values are clamped before the cast, which would otherwise wrap: 254.6 becomes 255, and both 300
// and 255 give 255. Halves round up, so 127.5 becomes 128.
Rgb8 ToRgb8(Rgb c) {
    auto channel = [](double v) {
        return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// Forced colours keep their order and take palette entries 0 onwards, whether or not the canvas
// contains them. They must leave at least one entry free if the canvas holds any other colour.
IndexedImage Quantise(const Canvas& canvas, const std::vector<Rgb8>& forced) {
    IndexedImage image;
    image.width = canvas.width;
    image.height = canvas.height;

    // The map iterates in ascending key order, so the colours reach MedianCut in the same order
    // wherever they lie on the canvas.
    std::map<uint32_t, double> histogram;
    std::vector<uint32_t> pixelKeys(canvas.pixels.size());
    for (size_t k = 0; k < canvas.pixels.size(); ++k) {
        pixelKeys[k] = KeyOf(ToRgb8(canvas.pixels[k]));
        histogram[pixelKeys[k]] += 1;
    }

    int used = 0;
    for (Rgb8 c : forced) {
        image.palette[used++] = c;
        // A forced colour already has its exact entry, so it must not take up a free one or pull
        // the means towards itself.
        histogram.erase(KeyOf(c));
    }
    std::vector<Colour> colours;
    for (const auto& [key, count] : histogram) {
        colours.push_back({key, double((key >> 16) & 0xFF), double((key >> 8) & 0xFF),
                           double(key & 0xFF), count});
    }

    int slots = 256 - used;
    std::vector<Rgb8> chosen;
    // When everything fits, each colour gets its own entry and the reduction loses nothing beyond
    // the rounding to 8 bits.
    if (static_cast<int>(colours.size()) <= slots) {
        for (const Colour& c : colours)
            chosen.push_back({uint8_t(c.key >> 16), uint8_t(c.key >> 8), uint8_t(c.key)});
    } else {
        chosen = MedianCut(colours, slots);
        // Refine: move each free entry to the mean of the colours nearest to it.
        for (int pass = 0; pass < 4; ++pass) {
            std::array<Rgb8, 256> trial = image.palette;
            int count = used;
            for (Rgb8 c : chosen) trial[count++] = c;
            std::vector<double> sr(chosen.size()), sg(chosen.size()), sb(chosen.size()),
                sw(chosen.size());
            for (const Colour& c : colours) {
                int k = Nearest(trial, count, c.r, c.g, c.b) - used;
                // A negative k means that a forced entry is nearest. Such a colour pulls no free
                // entry, although the final mapping below still assigns it to a free one.
                if (k < 0) continue;
                sr[k] += c.r * c.weight;
                sg[k] += c.g * c.weight;
                sb[k] += c.b * c.weight;
                sw[k] += c.weight;
            }
            for (size_t k = 0; k < chosen.size(); ++k) {
                // An entry that attracted no colour stays where it is, which also avoids a
                // division by zero.
                if (sw[k] > 0) chosen[k] = ToRgb8({sr[k] / sw[k], sg[k] / sw[k], sb[k] / sw[k]});
            }
        }
    }
    for (Rgb8 c : chosen) image.palette[used++] = c;
    image.paletteUsed = used;

    std::map<uint32_t, uint8_t> lookup;
    // Running backwards lets the first of two equal forced colours win: for A, B, A the last write
    // for A stores index 0.
    for (int k = static_cast<int>(forced.size()) - 1; k >= 0; --k) lookup[KeyOf(forced[k])] = k;
    image.indices.resize(canvas.pixels.size());
    for (size_t k = 0; k < pixelKeys.size(); ++k) {
        uint32_t key = pixelKeys[k];
        auto found = lookup.find(key);
        // The search runs once per distinct colour; its result goes into the lookup for all later
        // pixels of that colour.
        if (found == lookup.end()) {
            // Only the free entries take colours that are not forced.
            int index = static_cast<int>(forced.size());
            int best = index;
            double bestDistance = 1e18;
            for (; index < used; ++index) {
                double d = Distance2(image.palette[index], double((key >> 16) & 0xFF),
                                     double((key >> 8) & 0xFF), double(key & 0xFF));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = index;
                }
            }
            found = lookup.emplace(key, static_cast<uint8_t>(best)).first;
        }
        image.indices[k] = found->second;
    }
    return image;
}

// The right edge of the source becomes the top row. A 294 x 240 view turns into 240 x 294, where
// pixel (0, 0) comes from (293, 0) and pixel (239, 0) from (293, 239). The copy brings along the
// palette and an index array of the right size, as the pixel count does not change.
IndexedImage TurnAnticlockwise(const IndexedImage& image) {
    IndexedImage turned = image;
    turned.width = image.height;
    turned.height = image.width;
    for (int y = 0; y < turned.height; ++y) {
        for (int x = 0; x < turned.width; ++x) {
            int sx = image.width - 1 - y;
            int sy = x;
            turned.indices[static_cast<size_t>(y) * turned.width + x] =
                image.indices[static_cast<size_t>(sy) * image.width + sx];
        }
    }
    return turned;
}

std::vector<uint8_t> EncodeBmp(const IndexedImage& image) {
    // BMP rows are padded to a multiple of four bytes: a width of 25 gives a stride of 28, while
    // 240 stays 240.
    const uint32_t stride = (static_cast<uint32_t>(image.width) + 3) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height);
    // File header, info header and a full palette of four bytes per entry put the pixels at byte
    // 1078. All 256 entries are written even if fewer are used, so this offset is fixed.
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(offset + pixelBytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, offset + pixelBytes);
    PutLe32(out, 0);
    PutLe32(out, offset);
    // Info header: a positive height means bottom-up rows.
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(image.width));
    PutLe32(out, static_cast<uint32_t>(image.height));
    PutLe16(out, 1);
    PutLe16(out, 8);
    PutLe32(out, 0);  // no compression
    PutLe32(out, pixelBytes);
    PutLe32(out, 2835);  // 72 dots per inch
    PutLe32(out, 2835);
    PutLe32(out, 256);
    PutLe32(out, 0);
    // Palette entries are stored blue first, followed by a reserved zero byte.
    for (const Rgb8& c : image.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* row = &image.indices[static_cast<size_t>(y) * image.width];
        out.insert(out.end(), row, row + image.width);
        for (uint32_t pad = static_cast<uint32_t>(image.width); pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

// With alpha the file is RGBA, and alpha must hold width x height bytes, row by row; a null
// pointer gives plain RGB. After a failure false is returned and a partly written file may remain
// at the path.
bool WritePngFile(const std::string& path, const Canvas& canvas,
                  const std::vector<uint8_t>* alpha) {
    const int channels = alpha != nullptr ? 4 : 3;
    // Allocated before setjmp, so that a jump back from a libpng error does not skip the vector's
    // destructor.
    std::vector<png_byte> row(static_cast<size_t>(canvas.width) * channels);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero. The one
    // branch thus cleans up both after a failed creation and after an error in any png call below.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width),
                 static_cast<png_uint_32>(canvas.height), 8,
                 alpha != nullptr ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            Rgb8 c = ToRgb8(PixelAt(canvas, x, y));
            png_byte* p = &row[static_cast<size_t>(x) * channels];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (alpha != nullptr) p[3] = (*alpha)[static_cast<size_t>(y) * canvas.width + x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a full disk can first show up here.
    return std::fclose(file) == 0;
}

namespace {

// libpng hands over the output in pieces of varying length; the io pointer is the vector given to
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng would use its default,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

}  // namespace

// Returns an empty vector on failure, even if some bytes had already been collected. `out` is
// declared before setjmp so that it is still valid after an error jump.
std::vector<uint8_t> EncodePalettePng(const IndexedImage& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int k = 0; k < 256; ++k)
        palette[k] = {image.palette[k].r, image.palette[k].g, image.palette[k].b};
    // The whole palette is stored, so every index keeps its meaning without renumbering.
    png_set_PLTE(png, info, palette, 256);
    // The highest zlib level trades time for size; it has to be set before any row is compressed.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.indices.data() + static_cast<size_t>(y) * image.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An empty vector yields an empty file and true, so a failed EncodePalettePng has to be noticed
// before calling this.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}
