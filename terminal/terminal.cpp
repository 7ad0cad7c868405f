// The terminal face's shell: start-up and the end that always puts the terminal back, the window
// procedure with its table of message handlers over the text loop, and the keys and mouse
// clicks of the terminal pressing face keys. A terminal reports no key release, so a key is a
// touch and, at once, its release, as a tap on the face is.
#include "terminal/terminal.h"

#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/keys.h"
#include "engine/text.h"
#include "machine/autosave.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/text_loop.h"
#include "platform/utf.h"
#include "presentation/keymap.h"
#include "run/runner.h"
#include "store/state_file.h"
#include "terminal/text_face.h"

namespace {

// A touch that changed the display (SST showing the line it will execute, BST the line before)
// stays in view this long before the release, about as long as a key is held on the window.
constexpr auto TOUCH_SHOWN = std::chrono::milliseconds(250);
constexpr int ESCAPE_KEY = 27;

// The signals of a crash, and SIGQUIT, which ends a process as a crash does: the terminal is put
// back, then the handler that was there before (the default one ends the process) gets the
// signal again. endwin is not safe in a signal handler, but the process ends anyway, and a shell
// left without echo would be the worse outcome.
const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The terminal as this face holds it.
struct TerminalHeld {
    bool cursesOn = false;  // ncurses owns the terminal
    SCREEN* screen = nullptr;
    bool closing = false;  // the close request has been made: no key is read any more
    struct sigaction fatalBefore[std::size(FATAL_SIGNALS)];  // the handlers before ours
};
TerminalHeld held;

// ---------------------------------------------------------------- the terminal put back

// Leaves ncurses' mode: the screen, the cursor, the keypad and the mouse as they were.
// Asks the terminal to report keys such as Ctrl+Shift+C apart from Ctrl+C (xterm's
// modifyOtherKeys, which tmux follows too), and to stop again.
constexpr const char* OTHER_KEYS_ON = "\033[>4;1m";
constexpr const char* OTHER_KEYS_OFF = "\033[>4m";

void RestoreTerminal() {
    if (!held.cursesOn) return;
    held.cursesOn = false;
    std::fputs(OTHER_KEYS_OFF, stdout);
    endwin();
}

void OnFatalSignal(int number) {
    RestoreTerminal();
    for (size_t k = 0; k < std::size(FATAL_SIGNALS); ++k)
        if (FATAL_SIGNALS[k] == number) sigaction(number, &held.fatalBefore[k], nullptr);
    raise(number);
}

void CatchFatalSignals(bool on) {
    for (size_t k = 0; k < std::size(FATAL_SIGNALS); ++k) {
        if (!on) {
            sigaction(FATAL_SIGNALS[k], &held.fatalBefore[k], nullptr);
            continue;
        }
        struct sigaction action = {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(FATAL_SIGNALS[k], &action, &held.fatalBefore[k]);
    }
}

// ---------------------------------------------------------------- drawing and the screens

void Draw() { DrawScreen(LINES, COLS); }

bool TooSmall() { return LINES < MIN_LINES || COLS < MIN_COLUMNS; }

// The marks of the information screens, as on the panel.
void CloseInformationScreen() {
    MachineAccess access;
    calc.keyDown = 0;
    calc.screen = FaceScreen;
    Draw();
}

void ShowHints() {
    MachineAccess access;
    calc.keyDown = 0;
    if (calc.screen == RegistersScreen) calc.screen = HintsScreen;
    Draw();
}

// ---------------------------------------------------------------- keys

std::u16string ShownText() {
    const DisplayLine& d = calc.display;
    return TextOf(d.mantissaText, MANTISSA_SIZE) + u"|" + TextOf(d.exponentText, EXPONENT_SIZE);
}

// A tap on a face key through the machine's entry: the touch, drawn, then the release, drawn.
// As in the window, a key typed while the display holds a text (the full mantissa) acts after
// the hold, and the release first waits for a financial job that the touch has stopped. A touch
// that changed the display stays in view a moment before the release.
void PressKey(int index) {
    const std::u16string before = WithMachine(ShownText);
    if (!MachineTouch(index)) return;  // an information screen is up
    if (WithMachine(ShownText) != before) std::this_thread::sleep_for(TOUCH_SHOWN);
    MachineRelease();
}

// On an information screen the keys do not reach the calculator: Escape and RCL's key (g RCL
// opened the register windows) close it, h opens the hints, as the panel's marks do.
void InformationKey(const std::string& keysym) {
    if (keysym == "Escape" || KeyIndexFromKeyboard(keysym) == KeyIndex(5, 3)) {
        CloseInformationScreen();
    } else if (keysym == "h" || keysym == "question") {
        ShowHints();
    }
}

void FaceKey(const std::string& keysym) {
    const int index = KeyIndexFromKeyboard(keysym);
    if (index >= 0) {
        PressKey(index);
        return;
    }
    // A key with no face key stops a run, a pause or a job and does nothing else: pressing a
    // face key for it would also do that key's function after a job, as R/S starting the
    // program.
    if (MachineRunning()) MachineStop();
}

void Click(const MEVENT& event) {
    if (!(event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))) return;
    int screenShown;
    {
        MachineAccess access;
        screenShown = calc.screen;
    }
    if (screenShown == FaceScreen) {
        const int index = LegendKeyAt(event.y, event.x);
        if (index >= 0) PressKey(index);
        return;
    }
    switch (InfoMarkAt(event.y, event.x)) {
    case CloseMark: CloseInformationScreen(); break;
    case HintsMark: ShowHints(); break;
    default: break;
    }
}

void Command(int command) {
    switch (command) {
    case TextQuit:
        held.closing = true;
        PlatformRequestClose();  // the destroy message saves the state
        break;
    case TextRedraw:
    case TextResize: {
        MachineAccess access;
        clearok(curscr, TRUE);
        Draw();
        break;
    }
    case TextMouse: {
        MEVENT event;
        if (getmouse(&event) == OK && !TooSmall()) Click(event);
        break;
    }
    case TextUndo:
    case TextRedo: {
        const bool redo = command == TextRedo;
        const UndoAnswer answer = redo ? MachineRedo() : MachineUndo();
        MachineAccess access;
        // A refusal is said on the title line until the next key.
        if (answer != UndoDone) SetTitleNote(UndoAnswerText(answer, redo));
        Draw();
        break;
    }
    case TextCopyTape: {
        const std::string sequence = ClipboardSequence(TapeText());
        MachineAccess access;
        std::fputs(sequence.c_str(), stdout);
        std::fflush(stdout);
        SetTitleNote("tape copied to the clipboard");
        Draw();
        break;
    }
    case TextSaveTape: {
        const std::string said = SaveTapeAsText();  // writes without the guard
        MachineAccess access;
        SetTitleNote(said);
        Draw();
        break;
    }
    case TextClearTape: {
        ClearTape();
        MachineAccess access;
        SetTitleNote("tape cleared");
        Draw();
        break;
    }
    case TextTape:
    case TextSchedule:
    case TextDiagram: {
        MachineAccess access;
        ToggleTextPanel(command);
        Draw();
        break;
    }
    default: break;
    }
}

void HandleKey(int key) {
    // Escape followed at once by another key is Alt with that key, or the start of a sequence
    // a terminal sends for Ctrl+Shift with a letter: the tape's commands, or no face's.
    TextKey text;
    if (key == ESCAPE_KEY) {
        int next = getch();
        if (next != ERR) {
            std::string sequence(1, static_cast<char>(next));
            if (next == '[') {
                while (sequence.size() < 16 && (next = getch()) != ERR) {
                    sequence += static_cast<char>(next);
                    if (next >= 0x40 && next <= 0x7E) break;  // the final byte
                }
            }
            text.command = TextCommandAfterEscape(sequence);
            if (text.command == TextNoCommand) return;
        }
    }
    if (text.command == TextNoCommand) text = TextKeyOf(key);
    if (TitleNoteShown() && text.command != TextRedraw) {
        MachineAccess access;
        SetTitleNote("");
        Draw();
    }
    if (text.command != TextNoCommand) {
        Command(text.command);
        return;
    }
    // F1, which opens the user's guide from the window, says on the title line where the guide
    // is; the next key puts the title back.
    const bool help = text.keysym == "F1";
    if (help || TitleNoteShown()) {
        MachineAccess access;
        SetTitleNote(help ? "guide: " + HelpFilePath() : "");
        Draw();
        if (help) return;
    }
    if (text.keysym.empty() || TooSmall()) return;
    int screenShown;
    {
        MachineAccess access;
        screenShown = calc.screen;
    }
    if (screenShown == FaceScreen) {
        FaceKey(text.keysym);
    } else {
        InformationKey(text.keysym);
    }
}

// Everything the terminal has sent, without waiting; a resize comes as a key as well.
void ReadInput() {
    while (!held.closing) {
        const int key = getch();
        if (key == ERR) break;
        HandleKey(key);
    }
}

// ---------------------------------------------------------------- message handlers

using MessageHandler = void (*)(int timerId);

void OnCreate(int) {}

void OnPaint(int) { Draw(); }

// A second start on this state file was turned away: the terminal flashes (or beeps) so that
// the person who started it sees where the calculator already runs.
void OnRaiseRequest(int) { flash(); }

// What the OFF key does before the close, also for a close by Ctrl+Q or a signal: a run or a
// pause ends, a number being keyed goes into X, the timers stop; then the state is saved.
void OnDestroy(int) {
    held.closing = true;
    calc.runActive = 0;
    calc.pauseActive = 0;
    TerminateEntry(false);
    PlatformKillTimer(PAUSE_TIMER);
    PlatformKillTimer(BLINK_TIMER);
    SaveStateOnExit();
    SaveTapeNow();
}

struct MessageRow {
    int code;
    MessageHandler handler;
};

// Scanned in this order; the first row with the message's code handles it, under the machine's
// guard. MsgInput and MsgTimer go to the machine's entry, which takes the guard itself.
// clang-format off
const MessageRow MESSAGE_HANDLERS[] = {
    // message         handler          code
    {MsgCreate,        OnCreate},        // 1
    {MsgPaint,         OnPaint},         // 15

    {MsgDestroy,       OnDestroy},       // 2
    {MsgRaiseRequest,  OnRaiseRequest},  // 32801
};
// clang-format on
static_assert(std::size(MESSAGE_HANDLERS) == 4);

void TerminalProc(int code, int, int, int timerId) {
    if (code == MsgInput) {
        ReadInput();
        return;
    }
    if (code == MsgTimer) {
        MachineTick(timerId);  // draws, but not the autosave's tick while something runs
        return;
    }
    MachineAccess access;
    for (const MessageRow& row : MESSAGE_HANDLERS) {
        if (row.code == code) {
            row.handler(timerId);
            return;
        }
    }
}

// g RCL: the register windows in place of the face, and back.
void ToggleRegisterWindows() {
    calc.keyDown = 0;
    calc.screen = calc.screen == RegistersScreen ? FaceScreen : RegistersScreen;
}

// After a calculator reset the display shows X formatted anew, as the window's layout step does.
void TerminalAfterReset() {
    ShowX();
    WindowInvalidate();
}

bool StartCurses() {
    held.screen = newterm(nullptr, stdout, stdin);
    if (!held.screen) return false;
    held.cursesOn = true;
    std::atexit(RestoreTerminal);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
    SetUpDrawing();
    std::fputs(OTHER_KEYS_ON, stdout);
    std::fflush(stdout);
    return true;
}

int Run(const std::function<bool()>& afterLoad) {
    std::vector<uint8_t> startImage;
    {
        MachineAccess access;
        ResetTransientFlags();
        startImage = LoadStateUnwritten();
        LoadTape();
    }
    // The start's writing back: at once when afterLoad follows (it saves the program it loads
    // over it), else after the first screen.
    // A problem of that save is told in the title, drawn again.
    auto writeBack = [&startImage] {
        if (startImage.empty()) return;
        bool changed;
        {
            MachineAccess access;
            const std::string problem = StateSaveProblem();
            WriteStateImage(startImage);
            changed = StateSaveProblem() != problem;
        }
        startImage.clear();
        if (changed) PlatformRepaint();  // takes the guard itself
    };
    if (afterLoad) {
        writeBack();
        if (!afterLoad()) return 2;
    }
    {
        MachineAccess access;
        ShowX();
    }
    // The look of the window (its brightness, its turn) is kept in the state as the window keeps
    // it; the terminal draws neither, so it follows neither.
    MachineSetFace({Draw, nullptr, ToggleRegisterWindows, nullptr, nullptr, TerminalAfterReset});

    if (!StartCurses()) {
        std::fputs("velloran: the terminal cannot be used (is TERM set to a known terminal?)\n",
                   stderr);
        return 1;
    }
    CatchFatalSignals(true);
    held.closing = false;
    // The terminal draws on the loop's thread at each MsgPaint; it has no surface to show, no
    // keysyms of a window and no window commands.
    WindowSetFace({TerminalProc, nullptr, nullptr, nullptr, nullptr});
    const bool opened = TextLoopOpen(STDIN_FILENO);
    writeBack();
    if (opened) StartAutosave();
    const int code = opened ? WindowRunLoop() : 1;
    CatchFatalSignals(false);
    RestoreTerminal();
    delscreen(held.screen);
    held.screen = nullptr;
    if (!opened) std::fputs("velloran: the terminal's event loop cannot start\n", stderr);
    if (StateSaveFailed()) {
        std::fprintf(stderr, "velloran: the state could not be saved to %s\n",
                     EscapedText(StateFilePath(), 4096).c_str());
        return 1;
    }
    return code;
}

}  // namespace

int RunTerminal(const std::function<bool()>& afterLoad) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("velloran: --terminal needs a terminal on standard input and output\n", stderr);
        return 1;
    }
    // The locale's character set only: numbers are formatted by the calculator itself.
    std::setlocale(LC_CTYPE, "");
    try {
        return Run(afterLoad);
    } catch (const std::exception& error) {
        RestoreTerminal();
        std::fprintf(stderr, "velloran: %s\n", error.what());
    } catch (...) {
        RestoreTerminal();
        std::fputs("velloran: an unexpected error ended the calculator\n", stderr);
    }
    return 1;
}
