// The web face: the calculator in a browser page. The page's script (velloran_page.js) calls
// these entries for its pointer, keyboard, clipboard and storage events; the face, the keys and
// the machine are the desktop's, behind the page's window (platform/web_window.cpp).
#include <emscripten.h>

#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>

#include "dispatch/keyboard.h"
#include "engine/annunciators.h"
#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/key_names.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/window.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/web_window.h"
#include "program/background.h"
#include "store/state_file.h"
#include "web/web_art.h"

namespace {

// The page keeps the state in the browser's storage and hands it over as this file of the
// in-memory file system before the start, and takes it back from there after each save.
constexpr const char* STATE_PATH = "/state/velloran150";

// What a screen reader says for each key, in KEY_TABLE order; the batch token is the key's
// data-key attribute.
// clang-format off
// ORDER KEY_TABLE
const char* const SPOKEN_NAMES[] = {
    // spoken name        index
    "divide",             // 0
    "multiply",           // 1
    "subtract",           // 2
    "add",                // 3
    "9",                  // 4
    "6",                  // 5
    "3",                  // 6
    "sigma plus",         // 7
    "8",                  // 8
    "5",                  // 9
    "2",                  // 10
    "decimal point",      // 11
    "7",                  // 12
    "4",                  // 13
    "1",                  // 14
    "0",                  // 15
    "change sign",        // 16
    "enter exponent",     // 17
    "ENTER",              // 18
    nullptr,              // 19, the lower half of ENTER
    "FV",                 // 20
    "percent",            // 21
    "backspace",          // 22
    "recall",             // 23
    "PMT",                // 24
    "delta percent",      // 25
    "x exchange y",       // 26
    "store",              // 27
    "PV",                 // 28
    "percent of total",   // 29
    "roll down",          // 30
    "g",                  // 31
    "i",                  // 32
    "reciprocal",         // 33
    "single step",        // 34
    "f",                  // 35
    "n",                  // 36
    "y to the x",         // 37
    "run stop",           // 38
    "clear x",            // 39
};
// clang-format on
static_assert(std::size(SPOKEN_NAMES) == KEY_COUNT);

// The browser's names of the keys that type no character (KeyboardEvent.key), as X names
// them; a key that types a character is named by that character.
struct BrowserKey {
    const char* browserKey;
    const char* keysym;
};

// clang-format off
const BrowserKey BROWSER_KEYS[] = {
    // browser key   keysym
    {"Enter",        "Return"},
    {"Backspace",    "BackSpace"},
    {"ArrowDown",    "Down"},
    {"ArrowRight",   "Right"},
    {"Escape",       "Escape"},
    {"Delete",       "Delete"},
    {"Insert",       "Insert"},
    {"F5",           "F5"},
};
// clang-format on

std::string KeysymOf(const std::string& browserKey) {
    for (const BrowserKey& row : BROWSER_KEYS)
        if (browserKey == row.browserKey) return row.keysym;
    const std::u16string text = Utf8ToUtf16(browserKey);
    if (text.size() != 1) return {};
    return KeysymNameOfCharacter(text[0]);  // a capital letter stands for Shift with the letter
}

std::string heldKeysym;  // the keyboard key holding a face key, or empty
std::string textOut;     // the text answered last to the page

// The face after a state was taken in: its layout, fonts and picture for the new settings.
void FaceAfterLoad() {
    FollowRotation();
    RebuildCalcFace();
    PaintWholeWindow();
}

}  // namespace

extern "C" {

// The surface point under a pointer at (x, y) of the shown picture, pressed or lifted.
EMSCRIPTEN_KEEPALIVE void web_pointer(int down, int x, int y) {
    int sx = 0, sy = 0;
    const bool inside = WebPointToSurface(x, y, sx, sy);
    if (down && !inside) return;
    WebSend(down ? MsgStylusDown : MsgStylusUp, sx, sy, 0);
}

// A key's button pressed or lifted by the keyboard's activation of the button.
EMSCRIPTEN_KEEPALIVE void web_press(int index, int down) {
    if (index >= 0 && index < KEY_COUNT && SPOKEN_NAMES[index])
        WebSend(down ? MsgKeyDown : MsgKeyUp, index, 0, 0);
}

// A keyboard key by its KeyboardEvent.key; true when it presses a face key, which the page
// then keeps from the browser.
EMSCRIPTEN_KEEPALIVE int web_key(int down, const char* browserKey) {
    const std::string keysym = KeysymOf(browserKey);
    if (keysym.empty()) return 0;
    if (!down) {
        if (heldKeysym.empty() || heldKeysym != keysym) return 0;
        heldKeysym.clear();
        WebSend(MsgKeyUp, 0, 0, 0);
        return 1;
    }
    const int index = DesktopKeyIndex(keysym.c_str());
    if (index < 0) return 0;
    if (!heldKeysym.empty()) return 1;  // one key at a time, as with one stylus
    heldKeysym = keysym;
    WebSend(MsgKeyDown, index, 0, 0);
    return 1;
}

// The page lost the keyboard: a key held is lifted.
EMSCRIPTEN_KEEPALIVE void web_blur() {
    if (heldKeysym.empty()) return;
    heldKeysym.clear();
    WebSend(MsgKeyUp, 0, 0, 0);
}

// Alt held or let go: the keys show their keyboard keys, as on the desktop.
EMSCRIPTEN_KEEPALIVE void web_show_key_map(int shown) {
    WebSend(MsgShowKeyMap, shown ? 1 : 0, 0, 0);
}

EMSCRIPTEN_KEEPALIVE void web_tick() { WebTick(); }

// The pictures and glyphs of a larger scale, which the page fetched for the device's pixel
// ratio: the face is drawn at that scale from here on, as the desktop draws a larger window.
// Answers the scale, or 0 for a damaged file, which leaves the face as it was.
EMSCRIPTEN_KEEPALIVE int web_art(const uint8_t* bytes, int size) {
    int scale = 0;
    {
        MachineAccess access;
        if (size > 0) scale = TakeWebArt(bytes, static_cast<size_t>(size));
    }
    if (scale) WebSend(MsgScale, scale, 0, 0);
    return scale;
}

// Back to a scale drawn before (1, or one whose file was taken in): the pixel ratio changed.
EMSCRIPTEN_KEEPALIVE void web_draw_at(int scale) { WebSend(MsgScale, scale, 0, 0); }

// The picture to draw when it changed, else 0; size holds its width and height.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_frame(int* size) { return WebFrame(size[0], size[1]); }

EMSCRIPTEN_KEEPALIVE void web_set_portrait(int portrait) { WebSetPortrait(portrait != 0); }

// The display line, then a line of the annunciators shown, then the meaning of an error message
// shown (or an empty line), for the page's live region. While "Running" blinks the region says
// "Running" through both phases, so that it speaks once, and then the result.
EMSCRIPTEN_KEEPALIVE const char* web_display_text() {
    MachineAccess access;
    if (BlinkOwnsDisplay()) {
        textOut = Utf16ToUtf8(STATUS_MESSAGES[StatusRunning]);
    } else {
        textOut = Utf16ToUtf8(calc.display.mantissaText);
        const std::string exponent = Utf16ToUtf8(calc.display.exponentText);
        if (!exponent.empty()) textOut += " " + exponent;
    }
    textOut += "\n";
    std::string annunciators;
    for (const std::u16string& text : AnnunciatorTexts())
        annunciators += (annunciators.empty() ? "" : " ") + Utf16ToUtf8(text);
    textOut += annunciators;
    const ErrorMeaning* error = ShownError();
    textOut += "\n";
    if (error) textOut += error->meaning;
    return textOut.c_str();
}

// Nothing is going on: no run, no pause, no key held. A change has then settled.
EMSCRIPTEN_KEEPALIVE int web_settled() { return !MachineBusy(); }

EMSCRIPTEN_KEEPALIVE int web_running() { return MachineRunning(); }

EMSCRIPTEN_KEEPALIVE int web_closed() { return WebClosed(); }

// Writes the state file for the page to keep; false when it could not be written.
EMSCRIPTEN_KEEPALIVE int web_save() {
    MachineAccess access;
    return WriteStateFile();
}

// What web_import answers; the page reads the same numbers.
constexpr int IMPORT_REFUSED = 0;
constexpr int IMPORT_TAKEN = 1;
constexpr int IMPORT_BUSY = 2;

// Takes in the state file at path, as the desktop would read it at its start. A file that does
// not load is refused and the machine keeps its state, the financial registers included. While
// a run or a pause goes on nothing is read.
EMSCRIPTEN_KEEPALIVE int web_import(const char* path) {
    MachineAccess access;
    if (access.Busy()) return IMPORT_BUSY;
    if (!WriteStateFile()) return IMPORT_REFUSED;
    SetStateFilePath(path);
    const bool loaded = ReadStateFile();
    SetStateFilePath(STATE_PATH);
    if (!loaded) {
        // A file that held valid financial registers has put them in; the state written a
        // moment ago takes them back.
        ReadStateFile();
        PaintWholeWindow();
        WebSurfaceChanged();
        return IMPORT_REFUSED;
    }
    // Taken in as a start would take it: read, then written back whole.
    std::rename(path, STATE_PATH);
    ResetTransientFlags();
    LoadState();
    FaceAfterLoad();
    WebSurfaceChanged();
    return IMPORT_TAKEN;
}

// Copy and paste of X, as Ctrl+C and Ctrl+V on the desktop. The copy answers the text copied
// (empty when nothing was copied); the paste takes the text of the page's paste event.
EMSCRIPTEN_KEEPALIVE const char* web_copy() {
    ClipboardSetText(u"");
    DesktopCommand(CommandCopy);
    std::u16string text;
    textOut = ClipboardGetText(text) ? Utf16ToUtf8(text) : "";
    WebSurfaceChanged();
    return textOut.c_str();
}

EMSCRIPTEN_KEEPALIVE void web_paste(const char* utf8) {
    WebClipboardReceived(Utf8ToUtf16(utf8));
    DesktopCommand(CommandPaste);
    WebSurfaceChanged();
}

EMSCRIPTEN_KEEPALIVE void web_help() { WebSend(MsgHelp, 0, 0, 0); }

// The keys for the page's buttons: count, batch token, spoken name and the rectangle of the
// shown picture (x, y, width, height) the key covers; no name for the lower half of ENTER.
EMSCRIPTEN_KEEPALIVE int web_key_count() { return KEY_COUNT; }

EMSCRIPTEN_KEEPALIVE const char* web_key_token(int index) {
    textOut = KeyToken(index);
    return textOut.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* web_key_name(int index) {
    return index >= 0 && index < KEY_COUNT && SPOKEN_NAMES[index] ? SPOKEN_NAMES[index] : "";
}

EMSCRIPTEN_KEEPALIVE void web_key_rect(int index, int* rect) {
    MachineAccess access;
    const KeyDef& key = KEY_TABLE[index];
    int x = static_cast<int>(key.x), y = static_cast<int>(key.y);
    const int w = key.width, h = key.height;
    if (calc.rotated180) {
        x = SURFACE_WIDTH - x - w;
        y = SURFACE_HEIGHT - y - h;
    }
    if (WebPortrait()) {
        rect[0] = x, rect[1] = y, rect[2] = w, rect[3] = h;
    } else {  // turned clockwise: surface (x, y) is shown at (SURFACE_HEIGHT - 1 - y, x)
        rect[0] = SURFACE_HEIGHT - y - h, rect[1] = x, rect[2] = h, rect[3] = w;
    }
}

// Changes whenever the buttons must be laid out again (the face turned by 180 degrees).
EMSCRIPTEN_KEEPALIVE int web_layout() {
    MachineAccess access;
    return calc.rotated180 ? 1 : 0;
}

}  // extern "C"

// The page has put the saved state at STATE_PATH (or nothing on a first visit) before this
// start; the page's event loop runs the calculator from here on.
int main(int argc, char** argv) {
    SetStateFilePath(STATE_PATH);
    FaceOptions options;
    options.portrait = argc > 1 && std::string(argv[1]) == "--portrait";
    options.scale = 1;
    return FaceStartup(options) ? 0 : 1;
}
