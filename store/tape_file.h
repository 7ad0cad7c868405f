// The tape's file, beside the state file: STATE.tape, a first line "velloran tape 1" and then
// one line of the tape per text line, in UTF-8. It is written by the one atomic save
// (store/saved_file.h) and read at the start; a file that does not read (not text, a line
// too long, another first line, larger than any tape) is set aside as STATE.tape.bad (.bad.1 to
// .bad.9 when taken) and the tape starts empty; the state file is not touched either way.
// Without a state file there is no tape file.
#pragma once

#include <string>
#include <vector>

constexpr const char* TAPE_FILE_HEADER = "velloran tape 1";
constexpr size_t MAX_TAPE_LINE = 400;  // bytes of one line

// "" when no state file is in use.
std::string TapeFilePath();
// The lines of the tape file, oldest first, at most maxLines (the newest); none when there is
// no file or it was set aside.
std::vector<std::string> ReadTapeFile(size_t maxLines);
// Writes the lines; true when the new file is in place (false, the old file kept, otherwise).
bool WriteTapeFile(const std::vector<std::string>& lines);

// The tape as a person reads it, saved on request: STATE.tape.txt, the lines alone (no header),
// through the same atomic save. "" when no state file is in use.
std::string TapeTextFilePath();
// Writes the text there; false (errno telling why, the old file kept) when it could not.
bool WriteTapeTextFile(const std::string& text);
