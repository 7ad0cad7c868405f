// The calculator's window: start-up, the window procedure and painting, and the layout and
// fonts that a turn of the face or a reset makes again.
#pragma once

#include <string>

struct Image;

struct FaceOptions {
    bool headless = false;  // the headless surface of tests and batch mode
    int scale = 0;          // desktop window: whole-number zoom; 0: the last chosen, else to fit
    bool portrait = false;  // desktop window: the surface unturned, display at the left edge
    // The loaded state written back at once; batch mode writes it only at its end, so that a
    // script that fails on an unknown token leaves the state file as it was.
    bool writeLoadedState = true;
};

// Resets the working fields, loads the state (and writes it back at once unless the options say
// not to), makes the layout, the fonts and the face images and opens the window with one full
// paint. Answers false when no window can be opened; the state was loaded (and written) all the
// same. May be called again in the same process: images and fonts are made anew. The window
// procedure and the painter are lent to the window (WindowSetFace), the face's hooks to the
// machine (MachineSetFace).
bool FaceStartup(const FaceOptions& options);
// Marks the screen as changed, under the machine's guard: the window paints it whole when it next
// shows it. A worker's PlatformRepaint comes here too.
void MarkScreenChanged();
// The surface as the window would show it now, the key held down drawn pressed: painted first
// when something changed since the last paint. For the image tests; the headless window paints
// nothing by itself.
const Image* FacePicture();
// Paints the content of a screen (Screen) over the face already on the surface.
void PaintScreen(int screen);
// Surface point at the middle of a key (unturned layout mirrored when the face is turned).
void KeyCenter(int index, int& x, int& y);
// The desktop window's scale kept beside the state file (FILE.window), for the next start without
// --scale: 0 when none is kept or no state file is in use.
int SavedWindowScale();
void SaveWindowScale(int scale);
// Paints the whole window and writes it as a PNG file as the desktop window shows it: turned by
// 90 degrees clockwise (display at the top) unless portrait, scaled by a whole factor.
bool WriteScreenshot(const std::string& path, bool portrait = false, int scale = 1);

// Layout and fonts for the current orientation, made at start-up, by the 180-degree turn and by
// the calculator reset. SetDisplayGeometry also formats X into the display line.
void SetDisplayGeometry();
void SetInfoGeometry();
void SetAnnunciatorGeometry();
void CreateDisplayFonts();  // deletes the old fonts first
// Rebuilds the face picture at the brightness in force (also the display's background colour)
// and repaints the whole window; the information panel keeps its brightness.
void RebuildCalcFace();
