// Programs in files for the command line: --load-program reads a listing from a file or from
// standard input, --list prints the program in memory.
#pragma once

#include <string>
#include <vector>

#include "program/program_memory.h"

// Reads the listing in path ("-" is standard input). False when it cannot be read or does not
// read as a listing, after "velloran: FILE:LINE: what is wrong" went to standard error.
bool ReadProgramFile(const std::string& path, std::vector<Keycode>& keycodes);
// Puts a program ReadProgramFile gave into program memory, at line 000. False, with the program
// as it was and a message on standard error, when memory runs out.
bool LoadProgram(const std::vector<Keycode>& keycodes);
// LoadProgram, then the state file written at once: a window or a terminal starting on the
// loaded program keeps it even if it never gets to save. Takes the machine's guard.
bool LoadProgramAndSave(const std::vector<Keycode>& keycodes);
// Prints the listing of the program in memory to standard output.
void PrintProgram();
