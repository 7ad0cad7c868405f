// Program mode's clipboard: Ctrl+C copies the whole program as a listing and Ctrl+V replaces the
// program with the listing on the clipboard. Run mode copies and pastes X instead.
#include <mutex>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/window.h"
#include "machine/autosave.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "program/listing.h"
#include "program/program_memory.h"
#include "run/runner.h"

namespace {

void CopyProgram() { ClipboardSetText(Utf8ToUtf16(ProgramListing())); }

// A clipboard that holds no listing, or one without a line (a paste by mistake would empty the
// program), shows "Error 4" and leaves the program as it was; the next key clears the message.
void PasteProgram() {
    std::u16string text;
    std::vector<Keycode> keycodes;
    ListingError error;
    if (!ClipboardGetText(text) || !ReadListing(Utf16ToUtf8(text), keycodes, error) ||
        keycodes.empty() || !ReplaceProgram(keycodes)) {
        ShowStatus(StatusError4, true);
        return;
    }
    calc.prefix = PrefixNone;
    calc.registerDot = 0;
    ShowCurrentLine();  // "000:"
}

bool ProgramClipboardCommand(void (*function)()) {
    MachineAccess access;
    if (!calc.programMode) return false;
    // As the keys do: nothing while an error is shown but clearing it, nothing off the face.
    if (calc.screen == FaceScreen && calc.entryState != ErrorShown && !calc.runActive &&
        !BackgroundWorkerAlive()) {
        function();
        PaintScreen(FaceScreen);
        AutosaveNoteChange();
    }
    return true;
}

}  // namespace

bool ProgramCopyCommand() { return ProgramClipboardCommand(CopyProgram); }
bool ProgramPasteCommand() { return ProgramClipboardCommand(PasteProgram); }
