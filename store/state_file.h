// The saved machine state: the state file, defaults, and the calculator reset.
//
// The file is a byte image, little-endian, without header: the settings (80 bytes), the stack
// (40), the financial registers with the cash-flow counts (288), the storage registers (248),
// then one 32-bit keycode per program line: 656 bytes plus 4 per line.
//
// Which file: none until one is chosen. The window program calls UseDefaultStateFile(), or
// SetStateFilePath(FILE) for --state FILE; batch mode calls SetStateFilePath with its --state
// value or "". With no file (the start of every process, and after SetStateFilePath("")), the
// load gives the default machine without reading anything and no save writes anything, which
// is what batch mode without --state and the tests rely on.
//
// Nothing saved is lost on the way: a save goes through SaveFile (saved_file.h), which writes
// a temporary file in the same directory, flushes it to the disk and renames it over the old
// file, so a save that fails (a full disk, a crash) leaves the previous file as it was. A file
// that exists but does not load (unreadable, short, damaged, or longer than its program) is
// first kept aside as FILE.bad (FILE.bad.1 to FILE.bad.9 when that name is taken); when it
// cannot be kept aside, or the path names something other than a regular file, nothing is
// written over it while the program runs.
//
// A symbolic link at the path is followed only when it belongs to the user running the
// calculator, and through at most 40 links: someone else's link (in /tmp, say) is refused with
// a message and neither read nor written through. Every reason why the state is not being saved
// is told on standard error once and kept for the faces (StateSaveProblem).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t STATE_FIXED_SIZE = 656;  // the file without program lines
constexpr const char* STATE_FILE_NAME = "velloran150";

// Uses path as the state file; "" means no state file.
void SetStateFilePath(const std::string& path);
// The window program's file: $VELLORAN_STATE when it is set and not empty, otherwise
// velloran150 in $XDG_STATE_HOME/velloran/ (~/.local/state/velloran/ when XDG_STATE_HOME is not
// an absolute path); that directory is made when missing.
void UseDefaultStateFile();
std::string StateFilePath();

// Reads the whole state from the file; true when every part was there and valid. On false the
// machine keeps its state, except n, i, PV, PMT and FV, which take the file's values when the
// file holds them.
bool ReadStateFile();
// Writes the whole state; true when the new file is complete and in place. False, with the
// previous file untouched, when it could not be written or when no file is in use.
bool WriteStateFile();
// The bytes a save would write now (the caller holds the machine's guard; a number being keyed is
// in them as ENTER would complete it, the machine itself left keying), and their save: the same
// atomic write as WriteStateFile, needing no lock. A save that succeeds is remembered, so
// IsSavedStateImage tells whether the file already holds an image.
std::vector<uint8_t> StateImage();
bool WriteStateImage(const std::vector<uint8_t>& image);
bool IsSavedStateImage(const std::vector<uint8_t>& image);
// False with no file in use, or when the file is left alone for the rest of the run.
bool StateSavesPossible();
// Why the state is not saved at present ("" when the last save succeeded or none was tried):
// "the state cannot be saved as FILE: No space left on device", for instance.
std::string StateSaveProblem();
// The start: the saved state, or the defaults when there is none or it does not load; the file
// is then written back complete; the program stands at line 000 and no prefix is pending. A
// state saved while a number was being keyed comes back complete (X as it was).
void LoadState();
// What the last LoadState found: no file (or none in use), the state, the state of a file that
// held more than its program (the whole file is kept aside as FILE.bad as well), or a file
// that did not load or could not be used (kept aside when it could be).
enum class StateLoad { NoFile, Loaded, LoadedOversized, NotLoaded };
StateLoad LastStateLoad();
// LoadState without the writing back: it answers the bytes to write back, for a face that shows
// its first screen before it gives them to WriteStateImage (the terminal: its first screen does
// not wait for the disk).
std::vector<uint8_t> LoadStateUnwritten();
// The window's end: the state is written; when that fails the previous file is kept as it was.
void SaveStateOnExit();
// True when the last SaveStateOnExit could not write the file (it then kept the old one), or
// when the file is left alone (not a regular file, refused, or damaged and not kept aside).
bool StateSaveFailed();
void ResetTransientFlags();
void SetDefaultSettings();  // every saved setting but programLength
// The machine as a fresh start has it, the one reset every other is made of: the working flags
// (ResetTransientFlags), every saved setting at its default, the stack, R0 to CF30 with their
// counts and last x cleared, and no program, line 000 current. n, i, PV, PMT and FV stay: the
// calculator's own reset keeps them, and so does a load that found only those in a damaged file.
// The machine's entry builds the tests' and fuzz targets' starting state on it.
void ResetMachineState();
// CALCULATOR RESET: working fields, settings, stack, registers and program to their defaults
// (n, i, PV, PMT and FV kept), then saved; last the reset follower (store/machine_wiring.h)
// runs. The caller shows "Pr Error".
void ResetCalculator();

// Test seam: a writer that can store only this many bytes of the new file, as on a full disk;
// -1 (the default) is no limit.
void SetStateWriteLimit(long bytes);
