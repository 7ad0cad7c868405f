// Painting on demand: keys only mark the screen as changed, the surface is painted once when a
// picture is asked for, and that picture is the one a whole repaint gives.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/window.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/face_fixture.h"

namespace {

constexpr PixelColor MARK = Rgb(1, 2, 3);  // a colour no picture of the face has

// Marks a pixel inside the display window, where every repaint draws.
void MarkDisplayPixel() {
    MachineAccess access;
    FillRect(WindowSurface(), 20, 150, 21, 151, MARK);
}

PixelColor DisplayPixel() { return ImagePixel(WindowSurface(), 20, 150); }

TEST(FacePaint, KeysPaintNothingUntilAPictureIsAsked) {
    FreshFace();
    FacePicture();
    MarkDisplayPixel();
    PressKeys("1 ENTER 2 + 12 RCL g -");  // the brightness rebuilds the face picture too
    EXPECT_EQ(DisplayPixel(), MARK) << "a key painted the headless window";
    EXPECT_NE(ImagePixel(FacePicture(), 20, 150), MARK);
}

TEST(FacePaint, OnePaintForAllTheChangesSinceTheLast) {
    FreshFace();
    PressKeys("1 ENTER 2");
    FacePicture();
    MarkDisplayPixel();
    FacePicture();  // nothing changed since
    EXPECT_EQ(DisplayPixel(), MARK);
    {
        MachineAccess access;
        MarkScreenChanged();  // as a worker's repaint does
    }
    EXPECT_NE(ImagePixel(FacePicture(), 20, 150), MARK);
}

// The picture painted on demand is pixel for pixel the whole repaint of the screenshots and the
// reference pictures, on every screen and turned.
TEST(FacePaint, ThePictureIsTheWholeRepaint) {
    const char* cases[] = {"1 ENTER 2.5 f 4", "12 RCL g f 7 ENTER", "5 ENTER 0 /", "1 STO 1 g RCL",
                           "12 RCL g / 1 ENTER 2"};
    for (const char* keys : cases) {
        SCOPED_TRACE(keys);
        FreshFace();
        PressKeys(keys);
        ImagePtr picture(ImageCopy(FacePicture()));
        MarkDisplayPixel();  // takes the guard itself
        MachineAccess access;
        PaintWholeWindow();
        const Image* repainted = WindowSurface();
        int differing = 0;
        for (int y = 0; y < SURFACE_HEIGHT; ++y)
            for (int x = 0; x < SURFACE_WIDTH; ++x)
                differing += ImagePixel(picture.get(), x, y) != ImagePixel(repainted, x, y);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
