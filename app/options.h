// The command line of the calculator, the window program and batch mode alike: one table of
// options (OPTIONS in options.cpp) that reads them, checks their values and writes --help.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    bool batch = false;
    bool terminal = false;  // the calculator in the terminal instead of a window
    bool help = false;
    bool version = false;
    bool keys = false;
    std::string statePath;  // empty: the default file for the window, none for batch mode
    int scale = 0;          // 0: not given, each mode has its own default
    bool portrait = false;
    // Batch mode.
    bool json = false;
    bool trace = false;
    bool value = false;
    bool strict = false;
    int tapDelayMs = 100;
    int maxRunSeconds = 30;
    std::string screenshot;
    bool setClipboard = false;
    std::string clipboard;
    bool list = false;        // print the program: the state file's, or at the end of a script
    bool schedule = false;    // print the amortization schedule as CSV at the end of a script
    long scheduleGroup = 12;  // payments a subtotal of the schedule covers
    bool groupGiven = false;
    bool tape = false;        // print the tape of the run at the end
    int panel = 0;            // a panel beside the face in the screenshot: PanelKind, 0 none
    int panelDiagram = 0;     // which diagram the panel shows: FlowDiagramKind
    int diagram = -1;         // print a cash-flow diagram as SVG at the end: FlowDiagramKind, or -1
    std::string programFile;  // a listing to load first; "-" standard input
    std::vector<const char*> tokens;  // key tokens given as arguments
};

// Reads the arguments after the program's name. Answers 0, or 2 after a usage message on
// standard error naming the option and what it needs.
int ReadCommandLine(int argc, char** argv, CommandLine& line);
// What --help prints: the usage, one line per option, the keyboard map, the exit codes.
std::string HelpText();
// What --version prints.
std::string VersionText();
// A usage message on standard error; answers the exit code of a usage error, 2.
int UsageError(const std::string& message);
