// Painting on demand: keys only mark the screen as changed, the surface is painted once when a
// picture is asked for, and that picture is the one a whole repaint gives.
#include <gtest/gtest.h>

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

// The display line drawn over an earlier one without the face under it (as the program clipboard
// commands draw) leaves nothing of the earlier text: a short number over a long one, in both
// orientations.
TEST(FacePaint, TheDisplayLineLeavesNothingOfTheLastText) {
    for (const char* turn : {"", "12 RCL g f CLx "}) {
        SCOPED_TRACE(turn);
        FreshFace();
        PressKeys(std::string(turn) + "1234567 ENTER");
        FacePicture();
        std::vector<PixelColor> drawnOver;
        const DisplayRect area = CurrentDisplayGeometry().area;
        {
            MachineAccess access;
            calc.X = 5;
            ShowX();
            PaintDisplay();
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    drawnOver.push_back(ImagePixel(WindowSurface(), x, y));
            MarkScreenChanged();
        }
        const Image* whole = FacePicture();
        size_t k = 0;
        int differing = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                differing += drawnOver[k++] != ImagePixel(whole, x, y);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
