// PNG files of the canvas: screenshots written as 8-bit RGB, and pictures read back (the
// reference screens the tests compare with) as direct colour images.
#include <png.h>

#include <vector>

#include "platform/image.h"

bool WritePng(const Image* image, const std::string& path) {
    if (!image) return false;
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
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image->width);
    png.height = static_cast<png_uint_32>(image->height);
    png.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written;
}

Image* ImageFromPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return nullptr;
    png.format = PNG_FORMAT_RGB;
    ImagePtr image(ImageCreateDirect(static_cast<int>(png.width), static_cast<int>(png.height)));
    if (!image) {
        png_image_free(&png);
        return nullptr;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    for (size_t index = 0; index < image->pixels.size(); ++index)
        image->pixels[index] = MakeColor(rgb[3 * index], rgb[3 * index + 1], rgb[3 * index + 2]);
    return image.release();
}
