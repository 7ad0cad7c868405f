// The calculator face's own pieces, shared by its files and its tests: the two face images and
// the rectangle copies, the display's fonts, colours and layout, the information screens and the
// hit test. Everything draws into the window surface.
#pragma once

#include <string>
#include <string_view>

#include "engine/calc_state.h"
#include "platform/platform.h"
#include "presentation/info_texts.h"  // ValueText

// A rectangle of the face, in face pixels: left and top inside, right and bottom outside.
struct DisplayRect {
    int32_t left, top, right, bottom;
};

// ---------------------------------------------------------------- face images (face_images.cpp)
constexpr int FACE_BITMAP = 200;  // the calculator face
constexpr int INFO_BITMAP = 201;  // the information panel
constexpr int ICON_BITMAP = 300;
constexpr PixelColor TRANSPARENT_RED = Rgb(255, 0, 0);  // the corners of the pressed keys

// The two face pictures at the surface's scale, made from their bitmaps when first drawn (a
// script that draws nothing decodes none): bitmap 200 with the brightness of the last start-up,
// rebuild or change of scale applied, and bitmap 201 with the brightness in force at start-up.
// Null when the bitmap cannot be read.
const Image* CalcFace();
const Image* InfoFace();
// At start-up: both pictures are to be made anew at the brightness in force, and the display's
// background (DisplayBackColor) becomes the display window's colour at that brightness.
void StartFaceImages();
// A key's pressed image (or another bitmap) as stored, without brightness.
ImagePtr LoadBitmap(int bitmapId);
// The same picture drawn at the surface's scale.
ImagePtr LoadScaledBitmap(int bitmapId);
// The scale the pictures are drawn at for a window of windowScale: the largest scale they exist
// at that divides it (the rest is an enlargement by a whole factor).
int ArtScaleFor(int windowScale);
// Draws at another surface scale: the surface and the fonts are made anew at that size, the
// face pictures are to be made at it, and the screen is marked as changed. Nothing when it is
// the scale in force.
void DrawAtScale(int surfaceScale);
// One palette channel at brightness exponent p: trunc(255 x (c / 255)^p + 0.5).
uint32_t BrightChannel(uint32_t c, double p);

// Copies a rectangle of an image to the window surface; on the turned face the rectangle is
// turned by 180 degrees and lands at (240 - dx - w, 294 - dy - h). Every place and size here and
// in the drawing procedures below is in face pixels; the surface's scale multiplies them, and
// the image is the one drawn at that scale.
void CopyFaceRegion(const Image* image, int dx, int dy, int sx, int sy, int w, int h);
// The same, but source pixels of pure red leave the surface unchanged.
void DrawTransparent(const Image* image, int dx, int dy, int sx, int sy, int w, int h);
// The face follows calc.rotated180 once 12 RCL g f has turned it: geometry, fonts, then a full
// repaint.
void FollowRotation();

// ---------------------------------------------------------------- display (lcd.cpp)
constexpr Color ERROR_COLOR = Rgb(200, 0, 0);
constexpr Color DISPLAY_WINDOW_COLOR = Rgb(255, 255, 228);  // before the brightness

// Where the annunciators go for the current orientation.
struct AnnunciatorLayout {
    int x;
    int slotY[3];
    int pendY;
    int beginY;
    int dmyY;
    int cY;
    int prgmAlgY;
    DisplayRect strip;
};

// Where the display line is drawn in an orientation: the places of its two texts and the display
// window they lie in.
struct DisplayGeometry {
    int mantissaX, mantissaY;
    int exponentX, exponentY;
    DisplayRect area;
};
// The display line's geometry for the orientation in force (SetDisplayGeometry, window.h).
const DisplayGeometry& CurrentDisplayGeometry();
// The display window's background: its colour at the brightness of the face picture.
Color DisplayBackColor();
void SetDisplayBackColor(Color color);

// Where the annunciators go for the orientation in force (SetAnnunciatorGeometry, window.h).
const AnnunciatorLayout& CurrentAnnunciatorLayout();
// The font of the annunciators, the stack window and the information screens (character height
// 9), at the surface's scale (CreateDisplayFonts, window.h); null before.
Font* SmallFont();

void FillDisplayRect(const DisplayRect& rect);
void FillFaceRect(const DisplayRect& rect, Color color);
// Draws a text of the calculator's own (zero-terminated, at most size characters) at (x, y).
void DrawCalcText(Font* font, int x, int y, const char16_t* text, size_t size, Color textColor,
                  Color backColor);
void PaintDisplay();
void PaintAnnunciators();

// ---------------------------------------------------------------- information screens
// (info_screens.cpp)
struct InfoLayout {
    int financialTitleX, financialTitleY;
    int storageTitleX, storageTitleY;
    int financialLineX;                   // first line of the financial registers
    int storageLineX;                     // first line of the data storage
    int lineStep;                         // +12 unturned, -12 turned
    int labelY[2], colonY[2], valueY[2];  // first and second column
    int stackX[3];                        // T, Z, Y
    int stackY;
    int stackLabelY;  // the names T, Z and Y before the values
    int hintX[9];
    int hintY;
    DisplayRect hintsArea;
};

extern InfoLayout infoLayout;

constexpr Color HEADING_COLOR = Rgb(25, 7, 163);
constexpr Color LABEL_COLOR = Rgb(0, 0, 0);

void PaintStackWindow();
void PaintRegisterWindows();
void PaintHints();
void InfoScreenTap(int x, int y);
void ShowFaceScreen();

// ---------------------------------------------------------------- window (window.cpp)
// The key under a surface point: row 0-9 and column 0-3, -1 where the test missed.
bool HitTestKey(int x, int y, int& row, int& column);
// Copies the whole face of the current screen and paints its content, as a paint request does.
void PaintWholeWindow();

// ---------------------------------------------------------------- desktop window (desktop.cpp)
// The index of the face key that a keyboard key presses (named as X names its keysym, see
// presentation/keymap.h); -1 for a key of no face key.
int DesktopKeyIndex(const char* keyName);

// ---------------------------------------------------------------- keyboard map (key_map.cpp)
// What a key's caption says for a keyboard key: the character it types ("%" for percent, "S"
// for shift+s, "+" for KP_Add) or a short name ("Enter", "Bksp", "Esc", an arrow).
std::u16string KeyCaption(std::string_view keyName);
// Whether the keys show their keyboard keys (while Alt is held); the face is then repainted.
void SetKeyMapShown(bool shown);
bool KeyMapShown();
// The captions over the keys, when shown and the face screen is up.
void PaintKeyMap();
// Ctrl+C and Ctrl+V, F1, Ctrl+Q and the close button (WindowCommand); false leaves the window's
// default.
bool DesktopCommand(int command);

// ---------------------------------------------------------------- help (help.cpp)
// The help file's address: file:// and the guide's file (HelpFilePath, platform.h), then the
// anchor.
std::string HelpAddress();
// F1: the guide in the desktop's viewer; when it cannot be shown, a line on standard error
// and a note in the window (ShowWindowNote) say where the guide is.
void OpenHelp();

// ---------------------------------------------------------------- window notes (window_note.cpp)
// A note the window shows over its display window, in a white box, until the next key or click:
// where the guide is when F1 cannot open it, that Ctrl++ has reached the largest scale that fits
// the screen. Under the machine's guard; the screen is marked as changed.
void ShowWindowNote(const std::u16string& text);
// Takes the note away; false when none was shown.
bool ClearWindowNote();
// Paints the note, when there is one, over whatever the screen shows.
void PaintWindowNote();
