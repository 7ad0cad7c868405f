// The calculator's window: start-up, the window procedure and painting.
#pragma once

#include <string>

struct FaceOptions {
    bool headless = false;
    int scale = 2;
    bool portrait = false;
};

// Loads the state, builds the face and opens the window. Returns false (with a message on
// standard error) when the window cannot be made.
bool FaceStartup(const FaceOptions& options);
// The window procedure (MESSAGE_HANDLERS).
void WindowProc(int code, int x, int y, int timerId);
// Paints the current screen's content over the face already on the surface.
void PaintScreen(int screen);
// Surface point at the middle of a key (unturned layout mirrored when the face is turned).
void KeyCenter(int index, int& x, int& y);
// Writes the current screen as a PNG file.
bool WriteScreenshot(const std::string& path);
