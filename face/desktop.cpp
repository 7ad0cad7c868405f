// The desktop window's keyboard and commands: a key of the physical keyboard presses the face
// key of the keyboard map where a stylus would, Ctrl+C and Ctrl+V copy and paste X as STO g <- and
// RCL g <- do, and closing the window ends the calculator as OFF does before the state is saved.
#include <mutex>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/keys.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/panels.h"
#include "face/window.h"
#include "machine/autosave.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/utf.h"
#include "presentation/keymap.h"
#include "run/runner.h"

namespace {

// The copy and the paste act only where the keys would: on the face, in run mode, with no
// background run going on. Like the keys they first complete a number being keyed, and do
// nothing while an error message is shown.
void ClipboardCommand(void (*function)()) {
    MachineAccess access;
    if (calc.screen != FaceScreen || calc.programMode || access.Running()) return;
    if (TerminateEntry(false)) function();
    MarkScreenChanged();
    AutosaveNoteChange();
}

// What OFF does before the close request: a run or a pause ends, a number being keyed goes into
// X and the timers stop. Unlike the OFF key the window closes even while an error is shown.
void PrepareClose() {
    MachineAccess access;
    calc.runActive = 0;
    calc.pauseActive = 0;
    TerminateEntry(false);
    PlatformKillTimer(PAUSE_TIMER);
    PlatformKillTimer(BLINK_TIMER);
}

// An undo or a redo that did nothing says why in a note over the display, until the next key.
void SayUndone(UndoAnswer answer, bool redo) {
    if (answer == UndoDone) return;
    MachineAccess access;
    ShowWindowNote(Utf8ToUtf16(UndoAnswerText(answer, redo)));
}

}  // namespace

// On an information screen Escape (CLx's key) and the key that opened the register windows
// (RCL's: g RCL opens and closes them) go back to the face, as the close mark does, and press no
// face key; elsewhere a keyboard key presses its face key.
int DesktopKeyIndex(const char* keyName) {
    constexpr int CLX_KEY = KeyIndex(9, 3);
    constexpr int RCL_KEY = KeyIndex(5, 3);
    const int index = KeyIndexFromKeyboard(keyName);
    if (index != CLX_KEY && index != RCL_KEY) return index;
    {
        MachineAccess access;
        if (calc.screen == FaceScreen) return index;
        ShowFaceScreen();
    }
    WindowInvalidate();  // pressing no key, the window repaints on its own
    return -1;
}

bool DesktopCommand(int command) {
    switch (command) {
    case CommandCopy:
        if (!ProgramCopyCommand()) ClipboardCommand(CopyX);
        return true;
    case CommandPaste:
        if (!ProgramPasteCommand()) ClipboardCommand(PasteX);
        return true;
    case CommandQuit: PrepareClose(); return false;  // the window then closes itself
    case CommandUndo: SayUndone(MachineUndo(), false); return true;
    case CommandRedo: SayUndone(MachineRedo(), true); return true;
    case CommandTape: TogglePanel(TapePanel); return true;
    case CommandSchedule: TogglePanel(SchedulePanel); return true;
    case CommandDiagram: TogglePanel(DiagramPanel); return true;
    case CommandCopyTape: ClipboardSetText(Utf8ToUtf16(TapeText())); return true;
    case CommandClearTape:
        ClearTape();
        WindowInvalidate();
        return true;
    case CommandSaveTape: {
        const std::string said = SaveTapeAsText();  // writes without the guard
        MachineAccess access;
        ShowWindowNote(Utf8ToUtf16(said));
        return true;
    }
    default: return false;  // F1: the help message
    }
}
