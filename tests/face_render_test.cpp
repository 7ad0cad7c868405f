// The face as drawn, pixel for pixel, after a few key sequences, against reference pictures in
// tests/data. VELLORAN_UPDATE_REFERENCES=1 writes the pictures of this build as the new
// references (look at them before committing them).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/window.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/face_fixture.h"

namespace {

// The name also ends the test's own name, so it must be unique and hold only letters, digits and
// underscores.
struct RenderCase {
    const char* name;  // the reference is tests/data/face_<name>.png
    const char* keys;
    bool openHints;  // then tap the hints mark of the information panel
};

// clang-format off
const RenderCase RENDER_CASES[] = {
    // name       keys                                                  hints
    {"fix2",      "1234.5678 ENTER",                                    false},
    {"prefix",    "g 7 g 4 STO EEX 42 RCL g",                           false},
    {"error",     "1 ENTER 0 /",                                        false},
    {"turned",    "12 RCL g f 7 ENTER 2 / g 7 f",                       false},
    {"stack",     "1 ENTER 2 ENTER 3 ENTER 12 RCL g / 1.25 EEX 12 CHS", false},
    {"registers", "360 n 0.5 i 100000 PV 7 STO 5 3.25 STO . 5 g RCL",   false},
    {"hints",     "g RCL",                                              true},
};
// clang-format on

std::string ReferencePath(const RenderCase& c) {
    return std::string(VELLORAN_TEST_DATA) + "/face_" + c.name + ".png";
}

// Uses libpng's simplified reader, which converts whatever the file stores to 8-bit RGB. On
// failure it returns false with width and height untouched, though rgb may already have been
// resized.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which the pixel index in the comparison
    // relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// GoogleTest finds this by argument type and prints the case's name in its messages instead of raw
// bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class FaceRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(FaceRender, MatchesTheReferencePicture) {
    const RenderCase& c = GetParam();
    FreshFace();
    PressKeys(c.keys);
    if (c.openHints) {
        int x = 30, y = 20;
        // On a turned face the same mark is at the opposite corner: (30, 20) becomes (210, 274).
        if (calc.rotated180) x = 240 - x, y = 294 - y;
        HeadlessSend(MsgStylusDown, x, y, 0);
        HeadlessSend(MsgStylusUp, x, y, 0);
    }
    // Held to the end of the test, so the surface compared is the one painted here.
    MachineAccess access;
    // Keys only mark the screen as changed, so without this the surface could still show an
    // earlier picture.
    PaintWholeWindow();
    const Image* surface = WindowSurface();
    ASSERT_NE(surface, nullptr);

    const char* update = std::getenv("VELLORAN_UPDATE_REFERENCES");
    // Only the exact value 1 writes. The test then returns before comparing, so such a run checks
    // nothing against the old reference.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(surface, ReferencePath(c)));
        std::printf("wrote %s\n", ReferencePath(c).c_str());
        return;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPng(ReferencePath(c), width, height, rgb))
        << "no reference " << ReferencePath(c) << "; VELLORAN_UPDATE_REFERENCES=1 writes it";
    // These stop the test on another size, because the loop below takes its bounds from the
    // reference and reads the surface with them.
    ASSERT_EQ(width, SURFACE_WIDTH);
    ASSERT_EQ(height, SURFACE_HEIGHT);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, row after row: at width 240, pixel (2, 1) starts at byte 3 *
            // (240 + 2) = 726.
            const uint8_t* p = &rgb[3 * (y * width + x)];
            if (ImagePixel(surface, x, y) != Rgb(p[0], p[1], p[2])) {
                // Counts every difference but keeps only the first position, the leftmost in the
                // topmost differing row.
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
    }
    if (differing > 0) {
        // The process id keeps test runs going on at the same time from overwriting each other's
        // picture.
        const std::string actual =
            testing::TempDir() + "face_" + c.name + "_actual_" + std::to_string(getpid()) + ".png";
        WritePng(surface, actual);
        ADD_FAILURE() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                      << "); this build's picture is " << actual;
    }
}

// Names each test after its case, as in Screens/FaceRender.MatchesTheReferencePicture/fix2, rather
// than by its index.
INSTANTIATE_TEST_SUITE_P(Screens, FaceRender, ::testing::ValuesIn(RENDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
