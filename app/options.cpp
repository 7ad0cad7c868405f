// The option table of both programs. A row names the option, the value it takes and what that
// value must be, where it may be used, what it means (one line of --help) and the procedure
// that reads it. Options may be written "--name VALUE" or "--name=VALUE" and may stand
// anywhere, also among a batch run's key tokens (no key token starts with "--"); "--" ends the
// options, and every argument after it is a key token.
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/key_names.h"
#include "engine/keys.h"
#include "face/script_tokens.h"
#include "finance/flow_diagram.h"
#include "finance/schedule.h"
#include "platform/utf.h"
#include "presentation/keymap.h"

#ifndef VELLORAN_VERSION
// Stands in when the build does not define the macro. A build that does define it must give a
// string literal, because VersionText appends it to a std::string.
#define VELLORAN_VERSION "unknown"
#endif

namespace {

// Reads an option's value into the command line; false when the value is not what it needs.
using OptionReader = bool (*)(CommandLine& line, const char* value);

// The uses are bits and Anywhere is both of them (1 | 2 = 3), so ReadCommandLine can test a row
// against the current mode with a single &. A further use would need a bit of its own.
enum OptionUse : unsigned { InWindow = 1, InBatch = 2, Anywhere = 3 };

struct OptionRow {
    const char* name;
    // Also steers the parsing: with nullptr an "=..." part is refused and the reader is handed
    // nullptr; otherwise the text after '=' or the next argument is taken as the value.
    const char* value;  // the value's name in --help, or nullptr for an option without one
    // Must be set wherever value is set, since it is appended to a std::string. It is worded to
    // fit both "--scale needs ... after it" and "--scale takes ..., not '9'".
    const char* needs;  // what the value must be, for the usage message
    unsigned use;       // OptionUse
    const char* meaning;
    OptionReader read;
};

// A whole number within [low, high], the whole text and nothing else ("3x" is refused).
bool WholeNumber(const char* text, int low, int high, int& value) {
    const char* end = text + std::strlen(text);
    int read = 0;
    // from_chars takes a leading '-' but no '+' and no blanks, and ignores the locale. A number
    // too large for an int comes back as an error in ec, not as a wrapped value.
    auto [ptr, ec] = std::from_chars(text, end, read);
    // For "3x" the reading succeeds with 3 but ptr stops at the 'x', short of end, so the text is
    // refused. The target is written after all checks, so a refused text leaves it as it was.
    if (ec != std::errc() || ptr != end || ptr == text || read < low || read > high) return false;
    value = read;
    return true;
}

// The readers of plain flags return the value of their assignment, which is true, so they cannot
// fail. This one runs just for a repeated --batch: ReadCommandLine handles the first one itself
// and skips it.
bool ReadBatch(CommandLine& line, const char*) { return line.batch = true; }
bool ReadTerminal(CommandLine& line, const char*) { return line.terminal = true; }
bool ReadHelp(CommandLine& line, const char*) { return line.help = true; }
bool ReadVersion(CommandLine& line, const char*) { return line.version = true; }
bool ReadKeys(CommandLine& line, const char*) { return line.keys = true; }
bool ReadPortrait(CommandLine& line, const char*) { return line.portrait = true; }
bool ReadJson(CommandLine& line, const char*) { return line.json = true; }
bool ReadTrace(CommandLine& line, const char*) { return line.trace = true; }
bool ReadValue(CommandLine& line, const char*) { return line.value = true; }
bool ReadStrict(CommandLine& line, const char*) { return line.strict = true; }

bool ReadState(CommandLine& line, const char* value) {
    line.statePath = value;
    // An empty name, as from "--state=", is refused because an empty statePath means that no state
    // file was given. The field is already overwritten by then, which does no harm as main ends on
    // the usage error.
    return *value != 0;
}

bool ReadScale(CommandLine& line, const char* value) {
    // The lower bound of 1 matters: main and RunChecked take a scale that is not above 0 as one
    // that was not given.
    return WholeNumber(value, 1, 8, line.scale);
}

bool ReadTapDelay(CommandLine& line, const char* value) {
    // Up to one hour; 0 is accepted and means no pause before the touch.
    return WholeNumber(value, 0, 3600000, line.tapDelayMs);
}

bool ReadMaxRun(CommandLine& line, const char* value) {
    // The bound is the largest 32-bit int. RunChecked turns the seconds into milliseconds and caps
    // them first, so a limit this long does not overflow there.
    return WholeNumber(value, 0, 2147483647, line.maxRunSeconds);
}

bool ReadScreenshot(CommandLine& line, const char* value) {
    line.screenshot = value;
    return *value != 0;
}

bool ReadList(CommandLine& line, const char*) { return line.list = true; }
bool ReadSchedule(CommandLine& line, const char*) { return line.schedule = true; }

bool ReadGroup(CommandLine& line, const char* value) {
    int group = 0;
    // The table row spells this upper bound out in its text, so a change of MAX_SCHEDULE_GROUP
    // needs the row changed too. Reading into a local int leaves the command line untouched when
    // the value is refused.
    if (!WholeNumber(value, 1, static_cast<int>(MAX_SCHEDULE_GROUP), group)) return false;
    line.scheduleGroup = group;
    // Records that the option was given, which lets CheckOutputs refuse --group without
    // --schedule.
    return line.groupGiven = true;
}

bool ReadLoadProgram(CommandLine& line, const char* value) {
    // "-" passes as an ordinary name here. RunChecked compares for it later, so that standard
    // input is not read a second time as the script.
    line.programFile = value;
    return *value != 0;
}

bool ReadClipboard(CommandLine& line, const char* value) {
    // An empty text is a valid value here, so this flag, not the text, says whether the clipboard
    // is to be set.
    line.setClipboard = true;
    line.clipboard = value;
    return true;
}

bool ReadTape(CommandLine& line, const char*) { return line.tape = true; }

// The panel beside the face in a screenshot: tape, schedule, tvm or cf (the two diagrams).
bool ReadPanel(CommandLine& line, const char* value) {
    const std::string_view v = value;
    // The numbers are cast to PanelKind in RunChecked and must stay in step with that enum. 0
    // stands for no panel, which is why it can also mark an unknown word.
    line.panel = v == "tape" ? 1 : v == "schedule" ? 2 : v == "tvm" || v == "cf" ? 3 : 0;
    // Both diagrams open the same panel, 3. For cf this makes RunChecked toggle the diagram panel
    // once more, which moves it from the TVM diagram to the cash flows.
    line.panelDiagram = v == "cf" ? 1 : 0;
    return line.panel != 0;
}

bool ReadDiagram(CommandLine& line, const char* value) {
    // The kind is kept as a plain integer that PrintDiagram casts back. CheckOutputs and
    // RunChecked take a negative one as no diagram asked for.
    if (std::strcmp(value, "tvm") == 0) line.diagram = TvmDiagram;
    if (std::strcmp(value, "cf") == 0) line.diagram = CashFlowDiagram;
    return line.diagram >= 0;
}

// clang-format off
const OptionRow OPTIONS[] = {
    // name             value        needs                                use       meaning                                                                 reader               row
    {"--batch",         nullptr,     nullptr,                             Anywhere, "run the keys of a script on a calculator without a window",          ReadBatch},       // 0
    {"--terminal",      nullptr,     nullptr,                             InWindow, "run the calculator in the terminal instead of a window",             ReadTerminal},    // 1
    {"--state",         "FILE",      "a file name",                       Anywhere, "use FILE as the state file (batch mode: none unless given)",         ReadState},       // 2
    {"--scale",         "N",         "a whole number from 1 to 8",        Anywhere, "enlarge N times: the window (the last, or to fit), a screenshot (1)",    ReadScale},       // 3
    {"--portrait",      nullptr,     nullptr,                             Anywhere, "show the face unturned, the display at the left edge",               ReadPortrait},    // 4
    {"--json",          nullptr,     nullptr,                             InBatch,  "print the final machine state as one JSON object",                   ReadJson},        // 5
    {"--trace",         nullptr,     nullptr,                             InBatch,  "print the display line after every token",                           ReadTrace},       // 6
    {"--value",         nullptr,     nullptr,                             InBatch,  "print X as a plain number (ten digits, no grouping, a '.' point)",   ReadValue},       // 7
    {"--strict",        nullptr,     nullptr,                             InBatch,  "stop at the first error message shown, before the keys after it",    ReadStrict},      // 8
    {"--tap-delay",     "MS",        "a number of milliseconds",          InBatch,  "wait MS before a down: that follows a key starting a run (100)",     ReadTapDelay},    // 9
    {"--max-run",       "SECONDS",   "a number of seconds",               InBatch,  "stop a program run or a job that goes on longer, exit code 3 (30)",  ReadMaxRun},      // 10
    {"--screenshot",    "FILE.png",  "a file name",                       InBatch,  "write the final screen as a PNG, turned as the window shows it",     ReadScreenshot},  // 11
    {"--clipboard",     "TEXT",      "a text",                            InBatch,  "put TEXT on the clipboard before the first key",                     ReadClipboard},   // 12
    {"--list",          nullptr,     nullptr,                             Anywhere, "print the program: the state file's, or a script's at its end",      ReadList},        // 13
    {"--schedule",      nullptr,     nullptr,                             InBatch,  "print the amortization schedule of the loan as CSV at the end",      ReadSchedule},    // 14
    {"--group",         "N",         "a whole number from 1 to 100000",   InBatch,  "subtotal the schedule every N payments (12)",                        ReadGroup},       // 15
    {"--diagram",       "KIND",      "tvm or cf",                         InBatch,  "print the cash flows of n, i, PV, PMT, FV (tvm) or CFj (cf) as SVG",  ReadDiagram},     // 16
    {"--tape",          nullptr,     nullptr,                             InBatch,  "print the tape of the run: each operation and what it showed",       ReadTape},        // 17
    {"--panel",         "KIND",      "tape, schedule, tvm or cf",         InBatch,  "--screenshot with the panel of the tape, the schedule or a diagram", ReadPanel},       // 18
    {"--load-program",  "FILE",      "a file, or - for standard input",   Anywhere, "replace the program with the listing in FILE (-: standard input)",   ReadLoadProgram}, // 19
    {"--keys",          nullptr,     nullptr,                             Anywhere, "print the keyboard map: a key token, a tab, its keyboard keys",      ReadKeys},        // 20
    {"--help",          nullptr,     nullptr,                             Anywhere, "print this help",                                                    ReadHelp},        // 21
    {"--version",       nullptr,     nullptr,                             Anywhere, "print the version",                                                  ReadVersion},     // 22
};
// clang-format on
static_assert(std::size(OPTIONS) == 23);

// Matches the whole name, without abbreviations, so the caller must cut off any "=VALUE" first.
// The pointer leads into the constant table and stays valid for the whole run.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : OPTIONS)
        if (name == row.name) return &row;
    return nullptr;
}

// Appended piece by piece: GCC 12 at -O3 takes "'" + a temporary for an overlapping copy.
std::string Shown(std::string_view text) {
    std::string shown = "'";
    shown += EscapedText(text);
    shown += '\'';
    return shown;
}

}  // namespace

// Prints the message and hands back exit code 2, so that a caller can write "return
// UsageError(...)". It does not end the process itself.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "velloran: %s\n", message.c_str());
    return 2;
}

// Returns 0, or the exit code after the message is printed; the command line may then be partly
// filled and is not to be used. Arguments are read from left to right, so a repeated --scale or
// --state replaces the earlier value.
int ReadCommandLine(int argc, char** argv, CommandLine& line) {
    // --batch first, wherever it stands, even among the key tokens: it decides which options
    // apply.
    int batchAt = 0;
    // Index 0 is the program's name and is not searched, which leaves 0 free to mean that there is
    // no --batch.
    for (int k = 1; k < argc && !batchAt; ++k)
        if (std::strcmp(argv[k], "--batch") == 0) batchAt = k;
    line.batch = batchAt != 0;
    bool tokens = false;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        // Comes before the test for key tokens, so that in "velloran -- 5 --batch" the last
        // argument still selects batch mode and is not played as a key.
        if (k == batchAt) continue;
        if (tokens) {
            if (!line.batch)
                return UsageError(Shown(arg) + " is a key token; key tokens need --batch");
            line.tokens.push_back(arg);
            continue;
        }
        // This short form has no row in the table. It must be caught before the test for "--"
        // below, which would make it a key token in batch mode.
        if (std::strcmp(arg, "-h") == 0) {
            line.help = true;
            continue;
        }
        // Also begins with "--", so without this case it would be looked up in the table and
        // refused as an unknown option.
        if (std::strcmp(arg, "--") == 0) {
            tokens = true;
            continue;
        }
        // A single dash does not make an option: "-5" lands here and is a number for the script.
        if (std::strncmp(arg, "--", 2) != 0) {
            if (!line.batch)
                return UsageError("unknown option " + Shown(arg) +
                                  "; key tokens need --batch (velloran --help lists the options)");
            line.tokens.push_back(arg);
            continue;
        }
        std::string_view name = arg;
        const char* value = nullptr;
        // Split at the first '=', so a value may hold more of them: "--clipboard=a=b" gives the
        // name "--clipboard" and the value "a=b".
        if (const char* equals = std::strchr(arg, '=')) {
            name = std::string_view(arg, static_cast<size_t>(equals - arg));
            value = equals + 1;
        }
        const OptionRow* row = FindOption(name);
        if (!row)
            return UsageError("unknown option " + Shown(name) + " (velloran --help lists them)");
        // For --json without --batch, 2 & 1 is 0 and the message is "works only with --batch"; for
        // --terminal with it, 1 & 2 is 0 and the message is the other one.
        if (!(row->use & (line.batch ? InBatch : InWindow)))
            return UsageError(std::string(row->name) + (line.batch ? " cannot be used with --batch"
                                                                   : " works only with --batch"));
        if (!row->value) {
            // "--json=" is refused as well: its value is empty but not a null pointer.
            if (value) return UsageError(std::string(row->name) + " takes no value");
            row->read(line, nullptr);
            continue;
        }
        // Null means that no '=' was written. "--clipboard=" has an empty value of its own and
        // must not swallow the next argument.
        if (!value) {
            if (k + 1 >= argc)
                return UsageError(std::string(row->name) + " needs " + row->needs + " after it (" +
                                  row->name + " " + row->value + ")");
            // The next argument is taken whatever it looks like, dashes included, and stepping k
            // keeps the loop from reading it again as an option or a key.
            value = argv[++k];
        }
        // With "--scale 9" the reader returns false and the message is "--scale takes a whole
        // number from 1 to 8, not '9'".
        if (!row->read(line, value))
            return UsageError(std::string(row->name) + " takes " + row->needs + ", not " +
                              Shown(value));
    }
    return 0;
}

// The option and key lists come from their tables, so a new row shows up by itself. The paragraphs
// on tokens and exit codes are written by hand and must follow changes in batch mode.
std::string HelpText() {
    std::string text =
        "usage: velloran [OPTION...]                  the calculator's window\n"
        "       velloran --batch [OPTION...] [KEY...]  keys from the arguments or standard input\n"
        "\n"
        "Options (batch mode's own marked *):\n";
    for (const OptionRow& row : OPTIONS) {
        std::string left = std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
        // Pads to a column of 24 characters; a longer text still gets one space before its
        // meaning. "--scale N" has 9 characters and gets 15 spaces.
        left.resize(std::max<size_t>(left.size() + 1, 24), ' ');
        // Compared with ==, not &: Anywhere contains the InBatch bit too, and those rows must not
        // get the star.
        text += std::string("  ") + (row.use == InBatch ? "*" : " ") + left + row.meaning + "\n";
    }
    text +=
        "\n"
        "Key tokens of a script, in any letter case (f and F are the same key); x, swap and ^\n"
        "for * x<>y y^x without quotes; a number (digits and a point typed digit by digit, -5,\n"
        "1e5, 2.5E-3 keyed as their paste keys them); down:KEY and up, tap:X,Y; '#' starts a\n"
        "comment. Each token with the keyboard keys that press it in the window:\n";
    for (int index = 0; index < KEY_COUNT; ++index) {
        std::string token = KeyToken(index);
        // An index without a token cannot be named in a script, so it has no line in the list.
        if (token.empty()) continue;
        token.resize(std::max<size_t>(token.size() + 1, 8), ' ');
        text += "  " + token + std::string(KeyboardKeysOf(index)) + "\n";
    }
    // These codes repeat what RunBatch returns and what batch.h says of them; all three need to
    // change together.
    text +=
        "\n"
        "Exit codes of batch mode: 0 done, 1 a screenshot, the state or the schedule could not\n"
        "be written, 2 a usage error (an unknown token ends the script, which then keeps\n"
        "nothing: no state saved, no result), 3 a run or job went on past --max-run,\n"
        "4 the display ended on an error message (its meaning on standard error) or --strict\n"
        "stopped at one, 5 OFF (f CLx) turned the calculator off before the last token.\n";
    return text;
}

std::string VersionText() { return std::string("velloran ") + VELLORAN_VERSION + "\n"; }
