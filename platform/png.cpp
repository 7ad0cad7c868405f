// PNG files of the canvas: screenshots written as 8-bit RGB, pictures read back (the reference
// screens the tests compare with) as direct colour images, and the built-in pictures of the
// larger scales, 8-bit palette PNG files, read into palette images as they are.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/image.h"

namespace {

// The image's pixels as 8-bit RGB, row by row, and libpng's description of them.
std::vector<uint8_t> RgbPixels(const Image* image, png_image& png) {
    // The width is widened before multiplying, so the product is formed in size_t. Rows are packed
    // without padding, which is what the row stride of 0 in the write calls tells libpng: 240 x
    // 294 pixels make 211680 bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(image->width) * image->height * 3);
    size_t at = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            PixelColor color = PixelAt(*image, x, y);
            rgb[at++] = static_cast<uint8_t>(RedOf(color));
            rgb[at++] = static_cast<uint8_t>(GreenOf(color));
            rgb[at++] = static_cast<uint8_t>(BlueOf(color));
        }
    }
    // Callers pass this structure uninitialized, so it is cleared here before its fields are set.
    png = png_image{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image->width);
    png.height = static_cast<png_uint_32>(image->height);
    png.format = PNG_FORMAT_RGB;
    return rgb;
}

}  // namespace

bool EncodePng(const Image* image, std::vector<uint8_t>& bytes) {
    if (!image) return false;
    png_image png;
    const std::vector<uint8_t> rgb = RgbPixels(image, png);
    // The first call tells the size, the second writes.
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the needed length in size. In the second call size
    // goes in as the room available and comes out as the bytes written, hence the last resize. If
    // this first call fails, bytes is left untouched.
    bool encoded = png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr);
    if (encoded) {
        bytes.resize(size);
        encoded = png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
        bytes.resize(encoded ? size : 0);
    }
    png_image_free(&png);
    return encoded;
}

bool WritePng(const Image* image, const std::string& path) {
    if (!image) return false;
    png_image png;
    const std::vector<uint8_t> rgb = RgbPixels(image, png);
    bool written = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written;
}

Image* ImageFromPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return nullptr;
    // Set between the two read calls, this makes libpng convert any colour type to three bytes per
    // pixel.
    png.format = PNG_FORMAT_RGB;
    ImagePtr image(ImageCreateDirect(static_cast<int>(png.width), static_cast<int>(png.height)));
    if (!image) {
        png_image_free(&png);
        return nullptr;
    }
    // The zeros matter: without a background colour, libpng blends transparent pixels over what
    // the buffer holds, so they come out over black.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    for (size_t index = 0; index < image->pixels.size(); ++index)
        image->pixels[index] = MakeColor(rgb[3 * index], rgb[3 * index + 1], rgb[3 * index + 2]);
    return image.release();
}

namespace {

struct MemoryReader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

// libpng's read callback. The position never passes size, so the subtraction cannot wrap: at 96 of
// 100 bytes, a request for 8 exceeds the 4 left. png_error does not return; it jumps to the setjmp
// in ImageFromPalettePng.
void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->at) png_error(png, "the picture is cut short");
    std::memcpy(data, reader->bytes + reader->at, length);
    reader->at += length;
}

}  // namespace

bool IsPng(const uint8_t* bytes, size_t size) {
    return bytes && size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

Image* ImageFromPalettePng(const uint8_t* bytes, size_t size) {
    if (!IsPng(bytes, size)) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set after setjmp and read after its longjmp: volatile, or its value there is not defined.
    Image* volatile image = nullptr;
    // Reached with a null info when libpng could not be set up, and again by a jump from any later
    // libpng error, which frees whatever image exists by then.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ImageFree(image);
        return nullptr;
    }
    MemoryReader reader{bytes, size, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    // One byte per pixel and a single pass are what the row loop below relies on. The size limit
    // keeps the indices within 16384 x 16384 bytes.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
        png_get_PLTE(png, info, &entries, &count) == 0 || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    image = new Image;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->hasPalette = true;
    // Entries past a shorter palette keep their initial 0, so an index beyond count shows black.
    for (int k = 0; k < count && k < 256; ++k)
        image->palette[k] = MakeColor(entries[k].red, entries[k].green, entries[k].blue);
    image->indices.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, image->indices.data() + static_cast<size_t>(y) * width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
