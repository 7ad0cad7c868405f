// Programs in files for the command line: a listing read whole before anything changes, and the
// program in memory printed as a listing.
#include "app/program_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/calc_state.h"
#include "machine/machine.h"
#include "platform/utf.h"
#include "program/listing.h"
#include "store/state_file.h"

namespace {

// Far more than 999 lines with their comments; a longer file is not a listing.
constexpr size_t MAX_LISTING_BYTES = 4 << 20;

// Size is checked after each chunk of up to 65536 bytes, so text can pass the limit by less than
// one chunk before the refusal; exactly 4194304 bytes still pass. On false, why holds the reason
// and text may hold a partial read.
bool ReadWhole(std::FILE* file, std::string& text, std::string& why) {
    char buffer[1 << 16];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
        if (text.size() > MAX_LISTING_BYTES) {
            why = "it is too long for a listing";
            return false;
        }
    }
    // fread answers 0 both at the end and on an error; without this test a listing cut short by a
    // read error would pass as whole.
    if (std::ferror(file)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// Both callers hold a MachineAccess while this runs.
bool Replace(const std::vector<Keycode>& keycodes) {
    if (ReplaceProgram(keycodes)) return true;
    std::fputs("velloran: no memory for the program; the program was not loaded\n", stderr);
    return false;
}

}  // namespace

bool ReadProgramFile(const std::string& path, std::vector<Keycode>& keycodes) {
    const bool standardInput = path == "-";
    // The escaped form is for messages only; fopen gets the path as given.
    const std::string shown = standardInput ? "standard input" : EscapedText(path, 4096);
    const char* name = shown.c_str();
    std::string text, why;
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    bool read = false;
    if (!file) {
        why = std::strerror(errno);
    } else {
        read = ReadWhole(file, text, why);
        // why already holds the error text, so an errno changed by fclose does no harm.
        if (!standardInput) std::fclose(file);
    }
    if (!read) {
        std::fprintf(stderr, "velloran: cannot read the program %s: %s\n", name, why.c_str());
        return false;
    }
    ListingError error;
    if (!ReadListing(text, keycodes, error)) {
        std::fprintf(stderr, "velloran: %s:%d: %s; the program was not loaded\n", name, error.line,
                     error.message.c_str());
        return false;
    }
    return true;
}

bool LoadProgram(const std::vector<Keycode>& keycodes) {
    MachineAccess access;
    return Replace(keycodes);
}

// One guard spans the replacement and the save; a failed replacement leaves the state file
// unwritten.
bool LoadProgramAndSave(const std::vector<Keycode>& keycodes) {
    MachineAccess access;
    if (!Replace(keycodes)) return false;
    WriteStateFile();
    return true;
}

void PrintProgram() {
    std::string listing;
    {
        // The inner block releases the guard before printing, so a slow reader of standard output
        // does not hold up the machine.
        MachineAccess access;
        listing = ProgramListing();
    }
    std::fputs(listing.c_str(), stdout);
}
