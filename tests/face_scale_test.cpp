// The face at the window's own resolution: screenshots at the scales 1 to 4 against reference
// pictures in tests/data (VELLORAN_UPDATE_REFERENCES=1 writes this build's as the new ones), a
// larger scale drawn anew rather than enlarged, with everything where it is at scale 1, and the
// scale in force left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/window.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/face_fixture.h"

namespace {

struct ScaleCase {
    const char* name;  // the reference is tests/data/shot_<name>.png
    const char* keys;
    int scale;
    bool portrait;
};

constexpr const char* PAYMENT = "360 n 0.5 i 100000 PV 0 FV PMT";

// clang-format off
const ScaleCase SCALE_CASES[] = {
    // name           keys                                                             scale portrait
    {"payment_x1",    PAYMENT,                                                         1,    false},
    {"payment_x2",    PAYMENT,                                                         2,    false},
    {"payment_x3",    PAYMENT,                                                         3,    false},
    {"payment_x4",    PAYMENT,                                                         4,    false},
    {"turned_x2",     "12 RCL g f 1 ENTER 2 ENTER 12 RCL g / 1.25 EEX 12 CHS g 7 f",   2,    false},
    {"registers_x3",  "360 n 0.5 i 100000 PV 7 STO 5 3.25 STO . 5 g RCL",              3,    false},
    {"prefix_x4",     "g 4 STO EEX 42 RCL g",                                          4,    true},
};
// clang-format on

// Named after this process too: other builds' suites may run at the same time.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".png";
}

// The screenshot of the keys' result at a scale, read back; the caller frees it.
Image* Screenshot(const char* keys, int scale, bool portrait, const std::string& name) {
    FreshFace();
    PressKeys(keys);
    const std::string path = TempPath("velloran_shot_" + name);
    if (!WriteScreenshot(path, portrait, scale)) return nullptr;
    Image* shot = ImageFromPng(path);
    std::remove(path.c_str());
    return shot;
}

// Pixels in which two pictures of one size differ; -1 when the sizes differ.
long Differing(const Image* a, const Image* b) {
    if (ImageWidth(a) != ImageWidth(b) || ImageHeight(a) != ImageHeight(b)) return -1;
    long differing = 0;
    for (int y = 0; y < ImageHeight(a); ++y)
        for (int x = 0; x < ImageWidth(a); ++x)
            if (ImagePixel(a, x, y) != ImagePixel(b, x, y)) ++differing;
    return differing;
}

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class FaceScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FaceScale, MatchesTheReferencePicture) {
    const ScaleCase& c = GetParam();
    Image* shot = Screenshot(c.keys, c.scale, c.portrait, c.name);
    ASSERT_NE(shot, nullptr);
    const int width = c.portrait ? SURFACE_WIDTH : SURFACE_HEIGHT;
    EXPECT_EQ(ImageWidth(shot), width * c.scale);
    const std::string reference = std::string(VELLORAN_TEST_DATA) + "/shot_" + c.name + ".png";
    const char* update = std::getenv("VELLORAN_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(shot, reference));
        std::printf("wrote %s\n", reference.c_str());
        ImageFree(shot);
        return;
    }
    Image* expected = ImageFromPng(reference);
    ASSERT_NE(expected, nullptr) << "no reference " << reference
                                 << "; VELLORAN_UPDATE_REFERENCES=1 writes it";
    const long differing = Differing(shot, expected);
    if (differing != 0) {
        const std::string actual = TempPath(std::string("shot_") + c.name + "_actual");
        WritePng(shot, actual);
        ADD_FAILURE() << differing << " pixels differ (-1: another size); this build's picture is "
                      << actual;
    }
    ImageFree(expected);
    ImageFree(shot);
}

INSTANTIATE_TEST_SUITE_P(Scales, FaceScale, ::testing::ValuesIn(SCALE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A larger scale is drawn at its own resolution: enlarged, every k x k square of it would be
// one colour; drawn anew, the edges of the labels and digits fall inside the squares. Yet
// averaged over the squares it is the scale 1 picture: every key, label and digit is where it
// was.
TEST(FaceScaleDrawing, LargerScalesAreDrawnAnewNotEnlarged) {
    Image* one = Screenshot(PAYMENT, 1, false, "one");
    ASSERT_NE(one, nullptr);
    for (int k : {3, 5, 8}) {
        Image* big = Screenshot(PAYMENT, k, false, "big");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(ImageWidth(big), k * ImageWidth(one));
        ASSERT_EQ(ImageHeight(big), k * ImageHeight(one));
        long mixed = 0, squares = 0;
        double totalDifference = 0;
        for (int y = 0; y < ImageHeight(one); ++y) {
            for (int x = 0; x < ImageWidth(one); ++x) {
                const PixelColor corner = ImagePixel(big, k * x, k * y);
                bool uniform = true;
                double sum[3] = {0, 0, 0};
                for (int j = 0; j < k * k; ++j) {
                    const PixelColor p = ImagePixel(big, k * x + j % k, k * y + j / k);
                    uniform = uniform && p == corner;
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                const PixelColor small = ImagePixel(one, x, y);
                for (int c = 0; c < 3; ++c)
                    totalDifference += std::abs(sum[c] / (k * k) - ((small >> (8 * c)) & 0xFF));
                if (!uniform) ++mixed;
                ++squares;
            }
        }
        EXPECT_GT(mixed, squares / 20) << "scale " << k << ": only " << mixed << " of " << squares
                                       << " squares hold more than one colour: an enlargement";
        // Over all pixels and channels the averaged squares stay within a few levels of scale 1.
        EXPECT_LT(totalDifference / (3.0 * squares), 6.0) << "scale " << k;
        ImageFree(big);
    }
    ImageFree(one);
}

// A screenshot at another scale leaves the window's surface as it was.
TEST(FaceScaleDrawing, AScreenshotKeepsTheScaleInForce) {
    FreshFace();
    PressKeys("1234.5678 ENTER");
    Image* before = nullptr;
    {
        MachineAccess access;
        PaintWholeWindow();
        before = ImageCopy(WindowSurface());
    }
    const std::string path = TempPath("velloran_shot_kept");  // the screenshot takes the guard
    ASSERT_TRUE(WriteScreenshot(path, false, 4));
    std::remove(path.c_str());
    EXPECT_EQ(SurfaceScale(), 1);
    EXPECT_EQ(Differing(before, WindowSurface()), 0);
    ImageFree(before);
}

// Every scale of the window has its own pictures: the face, the panel and each pressed key,
// that many times larger than at scale 1 and drawn as palette pictures.
TEST(FaceScaleDrawing, EveryScaleHasItsOwnPictures) {
    for (int scale = 1; scale <= MAX_SURFACE_SCALE; ++scale) {
        EXPECT_EQ(ArtScaleFor(scale), scale);
        for (int id : {FACE_BITMAP, INFO_BITMAP, 100, 125, 138}) {
            ImagePtr one = LoadBitmap(id);
            ImagePtr scaled = LoadBitmap(ScaledResourceId(id, scale));
            ASSERT_TRUE(one && scaled) << "picture " << id << " at scale " << scale;
            EXPECT_TRUE(ImageHasPalette(scaled.get()));
            EXPECT_EQ(ImageWidth(scaled.get()), scale * ImageWidth(one.get()));
            EXPECT_EQ(ImageHeight(scaled.get()), scale * ImageHeight(one.get()));
        }
    }
}

}  // namespace
