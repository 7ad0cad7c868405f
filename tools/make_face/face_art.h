// The calculator's pictures as a person sees them: the face with its 39 keys, each key
// pressed, the information panel and the icon. They are drawn in the seen orientation, the
// display at the top (294 x 240), and turned into the window's 240 x 294 surface when stored.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make_face/canvas.h"

constexpr int VIEW_WIDTH = 294;
constexpr int VIEW_HEIGHT = 240;

// One key of the face: where it lies on the 240 x 294 surface and its pressed image.
struct KeyPlace {
    int bitmapId;
    int x, y, width, height;  // on the surface, as the key table has them (unscaled)
};

// The drawing scale of the face, the panel and the pressed keys: every length of the pictures
// below (and their size) is multiplied by it. The icon is drawn at its own size.
void SetArtScale(int scale);

// The 39 keys in the order of their key table rows (ENTER once).
std::vector<KeyPlace> FaceKeys();

// The face as seen, every key up.
Canvas DrawFaceView();
// The face as seen with one key down; `covered` receives, for every pixel of the key's seen
// box (width height by width, row by row), whether the key covers at least half of it. The
// pixels it covers less keep the face as it is around the key.
Canvas DrawPressedKeyView(int bitmapId, std::vector<bool>& covered);
// The information panel as seen: the display-coloured field with its close and hints marks.
Canvas DrawPanelView();
// The icon at size x size pixels; alpha receives the opacity of every pixel.
Canvas DrawIcon(int size, std::vector<uint8_t>& alpha);
