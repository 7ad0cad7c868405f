// The web face: the calculator in a browser page. The page's script (velloran_page.js) draws the
// keys as buttons and calls these entries for its key, pointer, keyboard, clipboard and storage
// events; the display, the information screens and the machine are the desktop's, behind the
// page's window (platform/web_window.cpp), which the page shows as the face is seen.
#include <emscripten.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/flow_picture.h"
#include "face/panel_look.h"
#include "face/window.h"
#include "finance/flow_diagram.h"
#include "finance/schedule.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/web_window.h"
#include "presentation/annunciators.h"
#include "presentation/keymap.h"
#include "run/runner.h"
#include "store/state_file.h"
#include "web/web_art.h"

namespace {

// The page keeps the state in the browser's storage and hands it over as this file of the
// in-memory file system before the start, and takes it back from there after each save.
constexpr const char* STATE_PATH = "/state/velloran150";

constexpr int BACKSPACE_INDEX = KeyIndex(5, 2);  // ←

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
    if (index >= 0 && index < KEY_COUNT && index != ENTER_LOWER_INDEX)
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
    if (!WriteStateFile()) return 0;
    SaveTapeNow();  // the tape beside it, which the page then keeps too
    return 1;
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

// What the start found of the kept state (StateLoad: 0 none, 1 loaded, 2 loaded from a file
// that held more than its program, 3 not loaded), so that the page says what it loaded.
EMSCRIPTEN_KEEPALIVE int web_start_load() { return static_cast<int>(LastStateLoad()); }

// The face key that a keyboard key (KeyboardEvent.key) presses, or -1.
EMSCRIPTEN_KEEPALIVE int web_keyboard_index(const char* browserKey) {
    const std::string keysym = KeysymOf(browserKey);
    return keysym.empty() ? -1 : KeyIndexFromKeyboard(keysym);
}

// True when the key at index would now paste the clipboard into X (RCL g ←): the page reads the
// browser's clipboard first and hands its text over with web_clipboard_text.
EMSCRIPTEN_KEEPALIVE int web_key_pastes(int index) {
    MachineAccess access;
    return index == BACKSPACE_INDEX && calc.prefix == PrefixRclG && !calc.programMode;
}

EMSCRIPTEN_KEEPALIVE void web_clipboard_text(const char* utf8) {
    WebClipboardReceived(Utf8ToUtf16(utf8));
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

// The Alt map's caption for the key: its first keyboard key, as the desktop's face shows it.
EMSCRIPTEN_KEEPALIVE const char* web_key_caption(int index) {
    const std::string_view keys = KeyboardKeysOf(index);
    textOut = Utf16ToUtf8(KeyCaption(keys.substr(0, keys.find(','))));
    return textOut.c_str();
}

// The keyboard keys that press the key, as the browser names them ("Enter", "Shift+F", "/"),
// separated by tabs; the keypad's keys, which type the same characters, are left out.
EMSCRIPTEN_KEEPALIVE const char* web_key_browser_keys(int index) {
    textOut.clear();
    std::string_view keys = KeyboardKeysOf(index);
    while (!keys.empty()) {
        const size_t comma = keys.find(',');
        std::string_view keysym = keys.substr(0, comma);
        keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
        const bool shift = keysym.substr(0, 6) == "shift+";
        if (shift) keysym.remove_prefix(6);
        if (keysym.substr(0, 3) == "KP_") continue;
        std::string name;
        for (const BrowserKey& row : BROWSER_KEYS)
            if (keysym == row.keysym) name = row.browserKey;
        if (name.empty()) {
            char32_t c = CharacterOfKeysymName(keysym);
            if (c == 0) continue;
            if (shift && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
            name = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(c)));
        }
        if (!textOut.empty()) textOut += '\t';
        textOut += (shift ? "Shift+" : "") + name;
    }
    return textOut.c_str();
}

// The screen shown: 0 for the face, else an information screen, which the page shows whole.
EMSCRIPTEN_KEEPALIVE int web_screen() {
    MachineAccess access;
    return calc.screen;
}

// 1 while the face is turned by 180 degrees, which the page shows turned as a whole.
EMSCRIPTEN_KEEPALIVE int web_layout() {
    MachineAccess access;
    return calc.rotated180 ? 1 : 0;
}

// Undo (0) and redo (1), as Ctrl+Z and Ctrl+Y: the answer (0 done, 1 nothing to take back or
// put back, 2 a run goes on); web_undo_text says it in words.
EMSCRIPTEN_KEEPALIVE int web_undo(int redo) {
    const UndoAnswer answer = redo ? MachineRedo() : MachineUndo();
    WebSurfaceChanged();
    return answer;
}

EMSCRIPTEN_KEEPALIVE const char* web_undo_text(int answer, int redo) {
    return UndoAnswerText(static_cast<UndoAnswer>(answer), redo != 0);
}

// The tape, a line each, and its version (it grows with every change).
EMSCRIPTEN_KEEPALIVE const char* web_tape() {
    textOut = TapeText();
    return textOut.c_str();
}

EMSCRIPTEN_KEEPALIVE double web_tape_version() { return static_cast<double>(TapeVersion()); }

EMSCRIPTEN_KEEPALIVE void web_tape_clear() { ClearTape(); }

// The amortization schedule of the registers as CSV, or "!" and why there is none.
EMSCRIPTEN_KEEPALIVE const char* web_schedule_csv(int group) {
    ScheduleInputs inputs;
    {
        MachineAccess access;
        inputs = ScheduleInputsOf(calc);
    }
    const Schedule schedule = MakeSchedule(inputs, group);
    textOut = schedule.error.empty() ? ScheduleCsv(schedule) : "!" + schedule.error;
    return textOut.c_str();
}

// The cash-flow diagram (0 the TVM registers, 1 the cash flows) as SVG, in the face's colours.
EMSCRIPTEN_KEEPALIVE const char* web_diagram_svg(int kind) {
    FlowInputs inputs;
    double brightness;
    {
        MachineAccess access;
        inputs = FlowInputsOf(calc);
        brightness = calc.brightness;
    }
    const FlowDiagram diagram = MakeFlowDiagram(inputs, kind ? CashFlowDiagram : TvmDiagram);
    textOut = FlowDiagramSvg(diagram, PanelColorsAt(brightness));
    return textOut.c_str();
}

}  // extern "C"

// The page has put the saved state at STATE_PATH (or nothing on a first visit) before this
// start; the page's event loop runs the calculator from here on.
int main() {
    SetStateFilePath(STATE_PATH);
    MachineKeepHistory(true, true);
    FaceOptions options;
    options.scale = 1;
    return FaceStartup(options) ? 0 : 1;
}
