// The built-in pictures: every resource id is there as an 8-bit BMP of the right size, the face
// keeps the display window in the display colour and holds no transparent red, the pressed
// keys have red corners, and the information panel leaves its text areas plain.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dispatch/keyboard.h"
#include "face/key_places.h"

namespace {

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

const Colour DISPLAY = {255, 255, 228};
const Colour RED = {255, 0, 0};

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A decoded resource: width, height and the colour of each pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<Colour> pixels;
    Colour At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a resource, checking the layout the face reads: file header, 40-byte info header,
// 256 palette entries, bottom-up rows of 8-bit indices padded to four bytes.
Picture Load(int id) {
    Picture picture;
    size_t size = 0;
    const uint8_t* bytes = ResourceBytes(id, size);
    EXPECT_NE(bytes, nullptr) << id;
    if (bytes == nullptr || size < 1078) return picture;
    EXPECT_EQ(std::memcmp(bytes, "BM", 2), 0);
    EXPECT_EQ(Le32(bytes + 2), size);
    EXPECT_EQ(Le32(bytes + 10), 1078u);
    EXPECT_EQ(Le32(bytes + 14), 40u);
    picture.width = static_cast<int>(Le32(bytes + 18));
    picture.height = static_cast<int>(Le32(bytes + 22));
    EXPECT_EQ(Le16(bytes + 26), 1);
    EXPECT_EQ(Le16(bytes + 28), 8);
    EXPECT_EQ(Le32(bytes + 30), 0u);
    EXPECT_EQ(Le32(bytes + 46), 256u);
    size_t stride = (static_cast<size_t>(picture.width) + 3) & ~size_t{3};
    EXPECT_EQ(size, 1078 + stride * picture.height);
    if (size != 1078 + stride * picture.height) return picture;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = bytes + 1078 + stride * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* entry = bytes + 54 + 4 * row[x];
            picture.pixels.push_back({entry[2], entry[1], entry[0]});
        }
    }
    return picture;
}

int Count(const Picture& picture, Colour colour) {
    int n = 0;
    for (const Colour& p : picture.pixels) n += p == colour;
    return n;
}

}  // namespace

TEST(Resources, EveryPictureIsThereAtItsSize) {
    struct Case {
        int id, width, height;
    };
    std::vector<Case> cases = {{200, 240, 294}, {201, 240, 294}, {300, 48, 48}};
    for (int id = 100; id <= 138; ++id) cases.push_back({id, id == 125 ? 73 : 25, 26});
    for (const Case& c : cases) {
        Picture picture = Load(c.id);
        EXPECT_EQ(picture.width, c.width) << c.id;
        EXPECT_EQ(picture.height, c.height) << c.id;
    }
    size_t size = 99;
    EXPECT_EQ(ResourceBytes(139, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ResourceBytes(199, size), nullptr);
}

TEST(Resources, FaceShowsTheDisplayWindowInTheDisplayColourAndNoRed) {
    Picture face = Load(200);
    ASSERT_EQ(face.pixels.size(), 240u * 294u);
    for (int y = 14; y <= 277; ++y)
        for (int x = 8; x <= 48; ++x) ASSERT_EQ(face.At(x, y), DISPLAY) << x << "," << y;
    // Just outside the window the bezel begins.
    EXPECT_NE(face.At(7, 100), DISPLAY);
    EXPECT_NE(face.At(49, 100), DISPLAY);
    EXPECT_NE(face.At(30, 13), DISPLAY);
    EXPECT_NE(face.At(30, 278), DISPLAY);
    EXPECT_EQ(Count(face, RED), 0);
}

TEST(Resources, PressedKeysHaveRedCornersAndDifferFromTheFace) {
    Picture face = Load(200);
    ASSERT_FALSE(face.pixels.empty());
    // (bitmap id, x, y) of a key of each kind: n, the f key, a digit, ENTER.
    struct Key {
        int id, x, y;
    };
    for (Key key : {Key{100, 66, 264}, Key{131, 210, 235}, Key{126, 162, 90}, Key{125, 162, 119}}) {
        Picture pressed = Load(key.id);
        ASSERT_FALSE(pressed.pixels.empty());
        int w = pressed.width, h = pressed.height;
        for (auto [cx, cy] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(pressed.At(cx, cy), RED) << key.id;
        EXPECT_NE(pressed.At(w / 2, h / 2), RED);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pressed.At(x, y) != RED && pressed.At(x, y) != face.At(key.x + x, key.y + y))
                    ++differing;
        EXPECT_GT(differing, w * h / 3) << key.id;
    }
}

TEST(Resources, PressedKeysMatchTheFaceAlongTheirEdges) {
    // Drawn where the key table puts it, a pressed image changes the key but not the rim around
    // it: a turned, shifted or overflowing image, or a table row naming the picture of a key
    // of another colour, shows at once along the edges.
    Picture face = Load(200);
    ASSERT_FALSE(face.pixels.empty());
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (index == 19) continue;  // repeats ENTER
        const KeyPlace& key = KEY_PLACES[index];
        const int id = key.bitmapId;
        Picture pressed = Load(id);
        ASSERT_FALSE(pressed.pixels.empty()) << id;
        EXPECT_EQ(pressed.width, key.width) << id;
        EXPECT_EQ(pressed.height, key.height) << id;
        const int x0 = static_cast<int>(key.x), y0 = static_cast<int>(key.y);
        int worst = 0;
        for (int y = 0; y < pressed.height; ++y) {
            for (int x = 0; x < pressed.width; ++x) {
                bool edge = x == 0 || y == 0 || x == pressed.width - 1 || y == pressed.height - 1;
                if (!edge || pressed.At(x, y) == RED) continue;
                Colour a = pressed.At(x, y), b = face.At(x0 + x, y0 + y);
                worst = std::max(
                    {worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
        EXPECT_LE(worst, 8) << "key image " << id;
    }
}

TEST(Resources, PanelKeepsItsTextAreasPlainAndShowsBothMarks) {
    Picture panel = Load(201);
    ASSERT_EQ(panel.pixels.size(), 240u * 294u);
    EXPECT_EQ(Count(panel, RED), 0);
    // The hints area and the register lines lie on the plain display colour.
    for (int y = 30; y < 273; ++y)
        for (int x = 8; x < 230; ++x) ASSERT_EQ(panel.At(x, y), DISPLAY) << x << "," << y;
    // Each mark is drawn within its tap area: x 7 to 23 and 24 to 39, y 12 to 27.
    for (auto [left, right] : {std::pair{7, 23}, {24, 39}}) {
        int marked = 0;
        for (int y = 12; y <= 27; ++y)
            for (int x = left; x <= right; ++x) marked += panel.At(x, y) != DISPLAY;
        EXPECT_GT(marked, 100) << left;
    }
}
