// The window system and canvas that the calculator face draws on, in place of a handheld's
// window manager and graphics calls. The faces (face/, terminal/, web/), the program's entry
// (app/) and the fuzz targets include it, and of the layers below them only dispatch/ for the
// clipboard and machine/ for the save's timer and the window title. The window backends: SDL2 for people
// (sdl_window.cpp), headless for tests and batch mode (headless_window.cpp), the text loop of
// the terminal and the page's canvas; the canvas, fonts, clipboard and help are shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

using PixelColor = uint32_t;  // 0x00BBGGRR, as the calculator's colours

constexpr int SURFACE_WIDTH = 240;
constexpr int SURFACE_HEIGHT = 294;

// ---------------------------------------------------------------- images
// An image is either an 8-bit palette image (indices plus 256 palette entries) or a direct
// colour image. The window surface is a direct colour image of 240 x 294.
struct Image;

// Builds a palette image from the bytes of an 8-bit BMP file (file header, info header,
// 256-entry palette, bottom-up rows padded to four bytes; a shorter palette is filled up with
// black). Null when the bytes are no such file.
Image* ImageFromBmp(const uint8_t* bytes, size_t size);
Image* ImageCreateDirect(int width, int height);  // filled with white
Image* ImageCopy(const Image* source);            // deep copy, same kind
// A direct colour copy as the desktop window shows the surface: turned by 90 degrees clockwise
// (surface pixel (x, y) lands at (height - 1 - y, x)) unless portrait, each pixel scale x scale.
// Null for a scale below 1.
Image* ImageAsShown(const Image* source, bool portrait, int scale);
void ImageFree(Image* image);
// An image owned by its holder, freed with ImageFree.
struct ImageDeleter {
    void operator()(Image* image) const { ImageFree(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
int ImageWidth(const Image* image);
int ImageHeight(const Image* image);
bool ImageHasPalette(const Image* image);
PixelColor* ImagePalette(Image* image);                   // 256 entries; null for direct images
PixelColor ImagePixel(const Image* image, int x, int y);  // resolved through the palette

// The window surface every backend shows: 240 x 294 face pixels, each drawn as a square of
// SurfaceScale() x SurfaceScale() surface pixels, so that a larger window is drawn at its own
// resolution rather than enlarged. Stylus points and the face's layout stay in face pixels.
Image* WindowSurface();
constexpr int MAX_SURFACE_SCALE = 8;
int SurfaceScale();
// Makes the surface anew (white) at another scale from 1 to MAX_SURFACE_SCALE; false for
// another value. Called under the machine's guard, by the face when it draws at another size.
bool SetSurfaceScale(int scale);

// Copies a w x h rectangle from (sx, sy) of source to (dx, dy) of target, clipped to both.
void CopyRect(Image* target, int dx, int dy, int w, int h, const Image* source, int sx, int sy);
// The same rectangle turned by 180 degrees: source pixel (sx + i, sy + j) lands at
// (dx + w - 1 - i, dy + h - 1 - j).
void CopyRectTurned(Image* target, int dx, int dy, int w, int h, const Image* source, int sx,
                    int sy);
// Copies the rectangle but skips source pixels of the key colour (pure red for key images).
void CopyRectKeyed(Image* target, int dx, int dy, int w, int h, const Image* source, int sx, int sy,
                   PixelColor key);
// The turned copy that skips the key colour: a pressed key drawn on the turned face.
void CopyRectTurnedKeyed(Image* target, int dx, int dy, int w, int h, const Image* source, int sx,
                         int sy, PixelColor key);
// Fills the pixels left..right-1, top..bottom-1.
void FillRect(Image* target, int left, int top, int right, int bottom, PixelColor color);

// A direct or palette image as the bytes of an RGB PNG file; false when it cannot be encoded.
bool EncodePng(const Image* image, std::vector<uint8_t>& bytes);
// Writes a direct or palette image as an RGB PNG file (the tests' pictures; what the calculator
// itself writes goes through its one save).
bool WritePng(const Image* image, const std::string& path);
// Reads a PNG file (any colour type) into a direct image; null when it cannot be read.
Image* ImageFromPng(const std::string& path);
// Whether the bytes begin as a PNG file does.
bool IsPng(const uint8_t* bytes, size_t size);
// A palette image from the bytes of an 8-bit palette PNG file (not interlaced), its palette and
// indices as they are; null for other bytes or a damaged file.
Image* ImageFromPalettePng(const uint8_t* bytes, size_t size);

// ---------------------------------------------------------------- fonts and text
struct Font;

// A sans-serif font at a pixel height: cellHeight true takes the height as the whole cell
// (ascent + descent), false as the character height. escapement is the text direction in tenths
// of a degree: 900 runs the text upwards (turned 90 degrees anticlockwise), 2700 downwards, 0
// and 1800 are the unturned and upside-down texts. The face is DejaVu Sans Condensed when
// fontconfig has it, else its best sans-serif. The face is looked for and loaded when the font
// first draws or measures, so that a program that draws nothing reads no font configuration;
// without one the font draws nothing and measures 0, as a null font does. Null when the
// escapement is no multiple of 900 or the height is out of range.
Font* FontCreate(int pixelHeight, bool cellHeight, int escapement);
void FontFree(Font* font);
// A font owned by its holder, freed with FontFree.
struct FontDeleter {
    void operator()(Font* font) const { FontFree(font); }
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

// Draws text with its reference point (the top-left corner of the unturned text cell) at (x, y),
// turned by the font's escapement, with an opaque background box behind every character cell:
// with 900 the box covers x .. x + cell - 1 and y - advance .. y - 1, with 2700 x - cell ..
// x - 1 and y .. y + advance - 1. Glyph edges are blended between the two colours; ink that
// overhangs the box is blended over what is there.
void DrawText(Image* target, Font* font, int x, int y, const char16_t* text, size_t length,
              PixelColor textColor, PixelColor backColor);
// Advance of the text along its direction, in pixels.
int TextAdvance(Font* font, const char16_t* text, size_t length);
// Height of the text cell (ascent + descent) in pixels: the width of turned text.
int FontCellHeight(Font* font);

// ---------------------------------------------------------------- window and messages
// Message codes of the window procedure.
enum WindowMessage : int {
    MsgCreate = 1,
    MsgDestroy = 2,
    MsgPaint = 15,
    MsgHelp = 83,
    MsgTimer = 275,
    MsgStylusDown = 513,
    MsgStylusUp = 514,

    MsgShowKeyMap =
        32770,             // x: 1 while Alt is held (each face key shows its keyboard key), 0 after
    MsgScale = 32771,      // x: the window's new scale, y: the surface scale to draw at
    MsgKeyDown = 32772,    // x: the index of a face key pressed by the keyboard or a script
    MsgKeyUp = 32773,      // the key pressed by MsgKeyDown is lifted
    MsgScaleLimit = 32774  // Ctrl++ at the largest scale that fits the screen; x: that scale
};

// Commands of the desktop window: Ctrl+C, Ctrl+V, F1, Ctrl+Q or the close button, Ctrl++ and
// Ctrl+- (also Ctrl+= and the keypad's + and -), undo and redo, the tape.
enum WindowCommand : int {
    CommandCopy = 1,
    CommandPaste = 2,
    CommandHelp = 3,
    CommandQuit = 4,
    CommandLarger = 5,
    CommandSmaller = 6,
    CommandUndo = 7,        // Ctrl+Z
    CommandRedo = 8,        // Ctrl+Shift+Z, Ctrl+Y
    CommandTape = 9,        // Ctrl+T: the tape beside the face
    CommandSchedule = 10,   // Ctrl+A: the amortization schedule beside it
    CommandDiagram = 11,    // Ctrl+D: the cash-flow diagram beside it
    CommandCopyTape = 12,   // Ctrl+Shift+C: the tape as text on the clipboard
    CommandClearTape = 13,  // Ctrl+Shift+X: the tape emptied
    CommandSaveTape = 14    // Ctrl+Shift+S: the tape as text in a file beside the state file
};

// The window procedure: code, the point (stylus messages, surface coordinates) or the timer id.
using WindowProcedure = void (*)(int code, int x, int y, int timerId);
// The face's painter hands the surface to this to be shown; see WindowFace::draw.
using SurfaceShower = void (*)(const Image& surface);

// What a face lends the window, installed once at the face's start with WindowSetFace, before
// the window opens (a later call replaces the whole of it). Every backend calls the same hooks:
// the SDL window, the headless one, the page's canvas and the text loop. Any may be null.
struct WindowFace {
    // Gets every message of the window.
    WindowProcedure procedure;
    // What PlatformRepaint calls, on any thread and without the machine's guard: the face takes
    // the guard and marks its screen as changed. The desktop window then shows the surface
    // (through draw) on its own thread.
    void (*repaint)();
    // The painter, called on the window thread just before the desktop window or the page shows
    // the surface: under the machine's guard it brings the surface up to date and hands it to
    // show, which copies it for the screen while the surface cannot change. The headless window
    // shows nothing and never calls it.
    void (*draw)(SurfaceShower show);
    // The key finder for the physical keyboard: given the key as X names its keysym ("Return",
    // "KP_Add", "percent", "f"), with "shift+" before it while Shift is held, it answers the
    // index of the face key it presses (-1 for a key that presses none). The window then presses
    // and lifts that face key as MsgKeyDown and MsgKeyUp, the face key down while the keyboard
    // key is. Keys with Ctrl, the left Alt or the Super key press no face key. Called on the
    // window thread without the machine's guard.
    int (*keyToIndex)(const char* keyName);
    // The handler of the desktop window's commands (WindowCommand), called on the window thread
    // without the machine's guard. When it answers false (or is null) the window does the
    // default: nothing for Copy and Paste, MsgHelp for Help, PlatformRequestClose for Quit, and
    // for Larger and Smaller the window's scale one up or down (1 to 8) followed by MsgScale;
    // Larger stops at the largest scale whose window fits the usable area of the screen the
    // window is on, and sends MsgScaleLimit instead of going past it. Nothing for the others.
    bool (*command)(int command);
};
void WindowSetFace(const WindowFace& face);

// Opens the headless surface or the SDL window, sends MsgCreate and then the first MsgPaint
// (the desktop window sends MsgScale with its scale before that paint) to the procedure of the
// face installed. scale and portrait are the desktop window's presentation (integer scale from
// 1 to 8, or 0 for the largest that fits about two thirds of the screen's width and height;
// Ctrl++ and Ctrl+- change it later; portrait shows the surface unturned, otherwise it is
// turned 90 degrees clockwise so that the display lies at the top). Answers false when the
// window cannot be made (no display). The headless window may be opened again: the virtual
// clock, the timers and the close request start afresh.
bool WindowOpen(bool headless, int scale, bool portrait);
// Why the last WindowOpen answered false, in a few words for the user ("" after a success).
std::string WindowOpenFailure();
// Runs the message loop until the window is destroyed; returns the quit code (0). Headless it
// returns 0 at once: the caller drives that window with HeadlessSend and HeadlessAdvance.
int WindowRunLoop();
// Marks the whole window for repainting (a MsgPaint follows on the window thread, after the
// message being handled; headless, at the end of the HeadlessSend or HeadlessAdvance at hand or
// at the start of the next one).
void WindowInvalidate();
// A panel beside the face in the desktop window (the tape, the schedule, the diagram): its width
// in face pixels (0: none), set on the window thread; the window grows by it. The painter hands
// the panel's picture (the window's height, already as shown, at the surface's scale) to
// WindowShowPanel right after the surface; points on the panel press no key. The headless
// window and the web page only remember the width.
void WindowSetPanelWidth(int facePixels);
int WindowPanelWidth();
void WindowShowPanel(const Image& panel);
// The X keysym name of a typed character ("percent" for '%', "a" for 'a'); empty for a
// character without one. CharacterOfKeysymName is the way back; 0 for a name of no character.
std::string KeysymNameOfCharacter(char32_t character);
char32_t CharacterOfKeysymName(std::string_view name);
// The name of the key that typed a character with Shift held or not: a letter is named by its
// key and the Shift ("f", "shift+f"), whatever its case, so that Caps Lock changes no key; any
// other character by KeysymNameOfCharacter (Shift already made it what it is).
std::string KeysymNameOfTyped(char32_t character, bool shift);
// The window's icon; pure red pixels are transparent. Kept for a window opened later.
void WindowSetIcon(const Image* icon);

// Headless only: delivers one message now on the calling thread, as the loop would; nothing
// once the window is destroyed.
void HeadlessSend(int code, int x, int y, int timerId);
// Headless only: the virtual clock. Advance moves it by ms and delivers every timer tick that
// falls due on the way, in time order, on the calling thread (a repeating timer ticks every
// period; ticks that a PlatformSleep passed by come first); NextTimerDue gives the ms until the
// next tick (0 when one is overdue), or -1 when none is armed.
void HeadlessAdvance(int ms);
int HeadlessNextTimerDue();
bool HeadlessTimerArmed(int id);
bool HeadlessCloseRequested();

// The window's title; the desktop window shows it at once, the headless one only keeps it.
// "Velloran" until it is changed.
void WindowSetTitle(const std::string& title);
std::string WindowTitle();

// ---------------------------------------------------------------- host services
// The desktop's clipboard while the SDL window is open, an in-memory one otherwise (kept across
// WindowOpen, so batch mode may fill it before the window opens).
bool ClipboardSetText(const std::u16string& text);
bool ClipboardGetText(std::u16string& text);  // false when the clipboard holds no text

// The user's guide: the one installed with this very program (PREFIX/share/doc/velloran beside
// PREFIX/bin), else that of the configured prefix, else the source tree's copy.
std::string HelpFilePath();

// Opens the help file at the address given (file://...#anchor) with the desktop's viewer,
// xdg-open, started with an argument vector, never through a shell, and not waited for. False
// when it cannot be started (or the address is empty or looks like an option). failureNote is
// written as a line on standard error when the opener cannot be started or, later, when it ends
// in failure.
// laterFailure, when given, is called on the opener's waiting thread (without the machine's
// guard) when the opener, started, ends in failure.
bool OpenHelpViewer(const std::string& address, const std::string& failureNote = "",
                    void (*laterFailure)() = nullptr);

// One calculator per state file (single_instance.cpp tells how). Alone: this process is the
// only calculator on stateFile and holds its lock until ReleaseSingleInstance or its end.
// RunningAlready: another calculator holds it; a window or terminal start (waitMs < 0) has asked
// it to raise its window, a script start (waitMs >= 0) has waited that long for it to end.
// NoLock: no lock can be made (no private runtime directory, say): the calculator must not run
// unguarded. message, when not empty, is a line for standard error: why another directory than
// the first choice holds the lock, or why none can be made.
enum class InstanceClaim { Alone, RunningAlready, NoLock };
InstanceClaim AcquireSingleInstance(const std::string& stateFile, std::string& message,
                                    int waitMs = -1);
// Removes this process's lock files and socket and lets the lock go (also done at exit).
void ReleaseSingleInstance();

// SIGTERM, SIGINT and SIGHUP no longer end the process at once: the handler writes to a pipe
// that a watcher thread of the desktop window reads, and the window then closes as Ctrl+Q does
// (the state is saved). Headless, nothing reads it.
void CatchTerminationSignals();
// A script's run on a state file: SIGTERM, SIGINT, SIGHUP and SIGPIPE (standard output closed)
// no longer end the process at once; each is remembered, and stop is called on a watcher
// thread (it ends a program run or a job as a tap would), so that the script stops, saves what
// it has done and ends with EndBySignal.
void CatchScriptSignals(void (*stop)());
// The first of those signals caught so far, or 0.
int CaughtSignal();
// Ends the process as the signal would have ended it (the default action, raised again).
[[noreturn]] void EndBySignal(int signal);
