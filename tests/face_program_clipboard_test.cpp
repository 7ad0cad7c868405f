// Ctrl+C and Ctrl+V in program mode: the whole program copied as a listing, and replaced by a
// listing from the clipboard or refused with nothing changed; run mode keeps X.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "machine/autosave.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "program/listing.h"
#include "store/state_file.h"
#include "tests/face_fixture.h"

namespace {

std::string Clipboard() {
    std::u16string text;
    return ClipboardGetText(text) ? Utf16ToUtf8(text) : "(none)";
}

std::vector<Keycode> Program() {
    MachineAccess access;
    return ProgramKeycodes();
}

TEST(FaceProgramClipboard, CopyInProgramModeTakesTheWholeListing) {
    FreshFace();
    PressKeys("f R/S RCL 1 * g BSP g RDN 000 g SST");  // recorded, then back to line 003
    ASSERT_EQ(Display(), "003:    g  x=0");
    EXPECT_TRUE(DesktopCommand(CommandCopy));
    EXPECT_EQ(Clipboard(), "001  RCL 1\n002  ×\n003  g x=0\n004  GTO 000\n");
    EXPECT_EQ(Display(), "003:    g  x=0");  // the line and the program stay as they were
    EXPECT_EQ(calc.programLine, 3);
    EXPECT_EQ(calc.programMode, 1);
}

TEST(FaceProgramClipboard, PasteInProgramModeReplacesTheProgram) {
    FreshFace();
    PressKeys("f R/S 7 8 9");
    ASSERT_TRUE(ClipboardSetText(u"# doubles X\r\n001  2\n002  ×\n"));
    EXPECT_TRUE(DesktopCommand(CommandPaste));
    EXPECT_EQ(Display(), "000:");
    EXPECT_EQ(Program(), (std::vector<Keycode>{2200, 1000}));
    PressKeys("SST");
    EXPECT_EQ(Display(), "001:      2");
    PressKeys("f R/S 5 ENTER R/S");  // the pasted program runs
    EXPECT_EQ(Display(), "10.00");
}

// The window saves a pasted program as it saves any change, once it has settled.
TEST(FaceProgramClipboard, APastedProgramIsSaved) {
    std::string dir = testing::TempDir() + "velloran_program_paste_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::filesystem::path state = std::filesystem::path(dir) / "velloran150";
    SetStateFilePath(state.string());
    FreshFace();
    StartAutosave();
    PressKeys("f R/S");
    for (int tick = 0; tick < 4; ++tick) HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    ASSERT_FALSE(HeadlessTimerArmed(AUTOSAVE_TIMER));
    ASSERT_TRUE(ClipboardSetText(u"1\n+\nGTO 000\n"));
    EXPECT_TRUE(DesktopCommand(CommandPaste));
    EXPECT_TRUE(HeadlessTimerArmed(AUTOSAVE_TIMER));
    for (int tick = 0; tick < 4; ++tick) HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(std::filesystem::file_size(state), STATE_FIXED_SIZE + 3 * 4);
    StopAutosave();
    SetStateFilePath("");
    std::filesystem::remove_all(dir);
}

struct RefusedPaste {
    const char16_t* text;  // on the clipboard
    const char* why;
};

// clang-format off
const RefusedPaste REFUSED_PASTES[] = {
    // clipboard                 why
    {u"001  1\n002  FOO\n",       "an unknown key"},
    {u"002  +\n",                 "a line number out of order"},
    {u"12.5",                     "a number, as run mode pastes it"},
    {u"",                         "no text"},
    {u"# only a comment\n\n",     "no line: the program would be lost"},
};
// clang-format on

TEST(FaceProgramClipboard, APasteThatDoesNotReadShowsErrorAndChangesNothing) {
    for (const RefusedPaste& c : REFUSED_PASTES) {
        SCOPED_TRACE(c.why);
        FreshFace();
        PressKeys("f R/S 7 8 9 g SST");
        const std::vector<Keycode> before = Program();
        ASSERT_TRUE(ClipboardSetText(c.text));
        EXPECT_TRUE(DesktopCommand(CommandPaste));
        EXPECT_EQ(Display(), "Error 4");
        EXPECT_EQ(Program(), before);
        // The next key only clears the message and shows the line again; a paste meanwhile
        // does nothing.
        ASSERT_TRUE(ClipboardSetText(u"1\n"));
        EXPECT_TRUE(DesktopCommand(CommandPaste));
        EXPECT_EQ(Program(), before);
        PressKeys("CLx");
        EXPECT_EQ(Display(), "002:      8");
        EXPECT_EQ(Program(), before);
    }
}

TEST(FaceProgramClipboard, RunModeStillCopiesAndPastesX) {
    FreshFace();
    PressKeys("f R/S 1 + f R/S 42");
    EXPECT_TRUE(DesktopCommand(CommandCopy));
    EXPECT_EQ(Clipboard(), "42");
    ASSERT_TRUE(ClipboardSetText(u"001  9\n"));
    EXPECT_TRUE(DesktopCommand(CommandPaste));  // read as a number: 1, not as a listing
    EXPECT_EQ(Display(), "1");
    EXPECT_EQ(Program(), (std::vector<Keycode>{2300, 3000}));
}

}  // namespace
