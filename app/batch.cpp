// Batch mode in three steps: the options are read (options.cpp), the script's tokens are read,
// checked and run one after the other as taps on the headless window, and the outcome is
// reported. Tokens are read once, as they come: the arguments in place, standard input in
// blocks, so memory does not grow with the script's length. An unknown token ends the script
// before it would run, and the script then keeps nothing: no state saved, no result printed.
#include "app/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program_file.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/error_meanings.h"
#include "engine/text.h"
#include "face/flow_picture.h"
#include "face/panels.h"
#include "face/script_tokens.h"
#include "face/scripted_input.h"
#include "face/window.h"
#include "finance/flow_diagram.h"
#include "finance/schedule.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "presentation/annunciators.h"
#include "program/program_memory.h"
#include "run/runner.h"
#include "store/state_file.h"

namespace {

// ---------------------------------------------------------------- reading the tokens

// The tokens of the arguments, or of standard input when there are none, read once as they run.
void OpenScript(const CommandLine& line, ScriptSource& source) {
    if (!line.tokens.empty()) {
        source.arguments.assign(line.tokens.begin(), line.tokens.end());
        return;
    }
    struct stat input {};
    if (fstat(STDIN_FILENO, &input) != 0) return;  // no standard input: an empty script
    source.fd = STDIN_FILENO;
    // A script waiting for its next line from a pipe or a terminal still ends on a signal.
    source.stopped = [] { return CaughtSignal() != 0; };
}

// ---------------------------------------------------------------- running them

struct Outcome {
    bool runStopped = false;  // a run went on past --max-run and was stopped
    bool strictStop = false;  // --strict: an error message stopped the script
    // The error shown last, with the token after which it came.
    const ErrorMeaning* error = nullptr;
    std::string errorToken;
    size_t errorNumber = 0;
    // A token that is no token, or a script that could not be read to its end: the usage
    // error that ends the script, which then keeps nothing it did.
    std::string usageError;
    // OFF turned the calculator off at this token with this many tokens still to come.
    size_t offNumber = 0;
    size_t tokensLeft = 0;
};

// A tap of one key. A touch right after the key that started a run is given while the run goes
// on, so that a script can stop a job as a person would; otherwise the run is waited for.
void TapKey(int key, bool touchNext, const CommandLine& line, int maxRunMs, Outcome& outcome) {
    ScriptTouch(key);
    ScriptLift();
    if (touchNext && (BackgroundWorkerAlive() || calc.pauseActive)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(line.tapDelayMs));
    } else if (!ScriptWaitIdle(maxRunMs)) {
        outcome.runStopped = true;
    }
}

// A number the keys cannot type is pasted as RCL g BSP pastes the clipboard's text; the
// clipboard holds the script's text again afterwards.
void PasteNumber(const std::string& token, bool touchNext, const CommandLine& line, int maxRunMs,
                 Outcome& outcome) {
    std::u16string held;
    if (!ClipboardGetText(held)) held.clear();
    ClipboardSetText(Utf8ToUtf16(token));
    static const int PASTE_KEYS[] = {ScriptKeyIndex("RCL"), ScriptKeyIndex("g"),
                                     ScriptKeyIndex("BSP")};
    for (int key : PASTE_KEYS)
        TapKey(key, touchNext && key == PASTE_KEYS[2], line, maxRunMs, outcome);
    ClipboardSetText(held);
}

void PlayToken(const std::string& token, const ScriptStep& step, bool touchNext,
               const CommandLine& line, int maxRunMs, Outcome& outcome) {
    switch (step.action) {
    case ScriptAction::Touch: ScriptTouch(step.key); break;
    case ScriptAction::TapPoint:
        HeadlessSend(MsgStylusDown, step.x, step.y, 0);
        HeadlessSend(MsgStylusUp, step.x, step.y, 0);
        if (!ScriptWaitIdle(maxRunMs)) outcome.runStopped = true;
        break;
    case ScriptAction::Lift:
        ScriptLift();
        if (!ScriptWaitIdle(maxRunMs)) outcome.runStopped = true;
        break;
    case ScriptAction::Tap: TapKey(step.key, touchNext, line, maxRunMs, outcome); break;
    case ScriptAction::Number:
        for (size_t k = 0; k < token.size(); ++k)
            TapKey(NumberKeyIndex(token[k]), touchNext && k + 1 == token.size(), line, maxRunMs,
                   outcome);
        break;
    case ScriptAction::NumberText: {
        std::vector<int> keys;
        if (NumberTokenKeys(token, ScriptProgramMode(), keys)) {
            for (size_t k = 0; k < keys.size(); ++k)
                TapKey(keys[k], touchNext && k + 1 == keys.size(), line, maxRunMs, outcome);
        } else {
            PasteNumber(token, touchNext, line, maxRunMs, outcome);
        }
        break;
    }
    }
}

// Plays the tokens one after the other as they are read, looking one token ahead for a touch
// that follows. Each token is checked as it is read: an unknown one ends the script before it
// would run. Tokens that would not run (after OFF, or after --strict stopped) are not checked.
Outcome RunTokens(const CommandLine& line, ScriptSource& source, int maxRunMs) {
    Outcome outcome;
    std::string token, next;
    ScriptStep step, nextStep;
    bool have = NextScriptToken(source, token);
    if (have && !ReadScriptToken(token, step)) {
        outcome.usageError = UnknownTokenMessage(token, source.tokens);
        return outcome;
    }
    while (have && !HeadlessCloseRequested() && !CaughtSignal()) {
        const size_t number = source.tokens;
        const bool haveNext = NextScriptToken(source, next);
        if (CaughtSignal()) break;  // it came while the next token was awaited
        const bool nextKnown = haveNext && ReadScriptToken(next, nextStep);
        PlayToken(token, step, nextKnown && nextStep.action == ScriptAction::Touch, line, maxRunMs,
                  outcome);
        if (line.trace) std::printf("%s\n", ScriptDisplayText().c_str());
        // The token after which an error came is remembered until the error is cleared.
        const ErrorMeaning* error = ScriptFailureShown();
        if (error && !outcome.error) {
            outcome.errorToken = token;
            outcome.errorNumber = number;
        }
        outcome.error = error;
        if (line.strict && error) {
            outcome.strictStop = true;
            break;
        }
        if (haveNext && HeadlessCloseRequested()) {
            outcome.offNumber = number;
            break;
        }
        if (haveNext && !nextKnown) {
            outcome.usageError = UnknownTokenMessage(next, source.tokens);
            return outcome;
        }
        have = haveNext;
        token.swap(next);
        step = nextStep;
    }
    // The tokens that OFF kept from running are counted for the message.
    if (outcome.offNumber > 0) {
        outcome.tokensLeft = 1;
        while (NextScriptToken(source, next)) ++outcome.tokensLeft;
    }
    if (source.failed)
        outcome.usageError =
            std::string("cannot read the script: ") + std::strerror(source.readError);
    return outcome;
}

// ---------------------------------------------------------------- reporting

// X as a plain number: its ten significant digits without grouping, the point always '.', an
// exponent only where printf's %g would write one.
std::string PlainNumber(double v) {
    if (v == 0) return "0";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10);
    return std::string(text, result.ptr);
}

// ---------------------------------------------------------------- JSON output
// The shape is described by docs/state.schema.json; JSON_VERSION counts its changes.

constexpr int JSON_VERSION = 2;

// A number as the calculator means it: at most ten significant digits, trailing zeros dropped,
// positional between 1e-7 and 1e21, otherwise with an exponent ("1.5e-12", "9.999999999e99").
std::string JsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    if (v == 0) return "0";
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 9);
    const std::string_view written(text, static_cast<size_t>(result.ptr - text));
    const size_t e = written.find('e');
    const bool negative = written[0] == '-';
    std::string digits;  // the significant digits, the first before the point
    for (char c : written.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1),
                    written.data() + written.size(), exponent);
    std::string out = negative ? "-" : "";
    if (exponent >= -7 && exponent < 21) {
        if (exponent < 0) {
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            const size_t whole = static_cast<size_t>(exponent) + 1;
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "e" + std::to_string(exponent);
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonString(const std::u16string& text) { return JsonString(Utf16ToUtf8(text)); }

// The storage registers by the names the keys give them: R0 to R9 and R.0 to R.9.
std::string JsonRegisters(const CalcState& c) {
    std::string out = "{";
    for (int k = 0; k < 20; ++k) {
        const std::string name = (k < 10 ? "R" : "R.") + std::to_string(k % 10);
        out += (k ? ", \"" : "\"") + name + "\": " + JsonNumber(c.registers[k]);
    }
    return out + "}";
}

// The 31 cash-flow groups: CFj with its count Nj. NPV and IRR take groups 0 to n.
std::string JsonCashFlows(const CalcState& c) {
    std::string out = "[";
    for (int j = 0; j < REGISTER_COUNT; ++j) {
        out += (j ? ", " : "") + std::string("{\"CF\": ") + JsonNumber(c.registers[j]) +
               ", \"N\": " + JsonNumber(c.Nj[j]) + "}";
    }
    return out + "]";
}

std::string JsonError() {
    const ErrorMeaning* error = ShownError();
    if (!error || !error->failure) return "null";
    return "{\"code\": " + std::to_string(error->code) +
           ", \"message\": " + JsonString(Utf16ToUtf8(error->shown)) +
           ", \"meaning\": " + JsonString(error->meaning) +
           ", \"causes\": " + JsonString(error->causes) + "}";
}

void PrintJson() {
    MachineAccess access;
    const CalcState& c = calc;
    std::string out = "{\"version\": " + std::to_string(JSON_VERSION) + ",\n";
    out += " \"display\": {\"mantissa\": " +
           JsonString(TextOf(c.display.mantissaText, MANTISSA_SIZE)) +
           ", \"exponent\": " + JsonString(TextOf(c.display.exponentText, EXPONENT_SIZE)) +
           ", \"annunciators\": [";
    std::vector<std::u16string> annunciators = AnnunciatorTexts();
    for (size_t k = 0; k < annunciators.size(); ++k)
        out += (k ? ", " : "") + JsonString(annunciators[k]);
    out += "]},\n \"error\": " + JsonError() + ",\n";
    // A number being keyed is shown as the value it will give X, without ending the entry.
    const bool entering = c.entryState == Entering;
    CalcNumber x = c.X;
    if (entering) {
        OffLockComputation unflagged;  // the clamp flag of the machine stays as it is
        x = EntryValue();
    }
    out += " \"stack\": {\"X\": " + JsonNumber(x) +
           ", \"entry\": " + (entering ? "true" : "false") + ", \"Y\": " + JsonNumber(c.Y) +
           ", \"Z\": " + JsonNumber(c.Z) + ", \"T\": " + JsonNumber(c.T) +
           ", \"LSTx\": " + JsonNumber(c.LSTx) + "},\n";
    out += " \"financial\": {\"n\": " + JsonNumber(c.n) + ", \"i\": " + JsonNumber(c.i) +
           ", \"PV\": " + JsonNumber(c.PV) + ", \"PMT\": " + JsonNumber(c.PMT) +
           ", \"FV\": " + JsonNumber(c.FV) + "},\n";
    out += " \"registers\": " + JsonRegisters(c) + ",\n";
    out += " \"cashFlows\": " + JsonCashFlows(c) + ",\n";
    struct Setting {
        const char* name;
        long long value;
    };
    const Setting settings[] = {
        {"prefix", c.prefix},
        {"decimalComma", c.decimalComma},
        {"rotated180", c.rotated180},
        {"entryState", c.entryState},
        {"fixFormat", c.fixFormat},
        {"algMode", c.algMode},
        {"endMode", c.endMode},
        {"simpleOddPeriod", c.simpleOddPeriod},
        {"mdyDates", c.mdyDates},
        {"displayDigits", c.displayDigits},
        {"programLine", c.programLine},
        {"programLength", c.programLength},
        {"stackWindowOn", c.stackWindowOn},
        {"displayTextColor", c.displayTextColor},
        {"annunciatorColor", c.annunciatorColor},
        {"infoTextColor", c.infoTextColor},
    };
    out += " \"settings\": {";
    for (const Setting& s : settings)
        out += std::string("\"") + s.name + "\": " + std::to_string(s.value) + ", ";
    out += "\"brightness\": " + JsonNumber(c.brightness) + "},\n";
    out += " \"program\": {\"line\": " + std::to_string(c.programLine) +
           ", \"length\": " + std::to_string(c.programLength) +
           ", \"current\": " + JsonString(ProgramLineText(c.programLine)) + ", \"lines\": [";
    for (int line = 1; line <= c.programLength; ++line)
        out += (line > 1 ? ", " : "") + JsonString(ProgramLineText(line));
    out += "]},\n";
    std::u16string clipboard;
    bool hasClipboard = ClipboardGetText(clipboard);
    out += " \"clipboard\": " + (hasClipboard ? JsonString(clipboard) : std::string("null"));
    out += ",\n \"screen\": " + std::to_string(c.screen);
    out += "}\n";
    std::fputs(out.c_str(), stdout);
}

// The schedule of the registers as the script left them, as CSV; false after saying on standard
// error why there is none.
bool PrintSchedule(long group) {
    ScheduleInputs inputs;
    {
        MachineAccess access;
        inputs = ScheduleInputsOf(calc);
    }
    Schedule schedule = MakeSchedule(inputs, group);
    if (!schedule.error.empty()) {
        std::fprintf(stderr, "velloran: no amortization schedule: %s\n", schedule.error.c_str());
        return false;
    }
    std::fputs(ScheduleCsv(schedule).c_str(), stdout);
    return true;
}

// The diagram of the registers as the script left them, as SVG; false after saying on standard
// error why there is none.
bool PrintDiagram(int kind) {
    FlowInputs inputs;
    double brightness;
    {
        MachineAccess access;
        inputs = FlowInputsOf(calc);
        brightness = calc.brightness;
    }
    FlowDiagram diagram = MakeFlowDiagram(inputs, static_cast<FlowDiagramKind>(kind));
    if (!diagram.error.empty()) {
        std::fprintf(stderr, "velloran: no diagram: %s\n", diagram.error.c_str());
        return false;
    }
    std::fputs(FlowDiagramSvg(diagram, PanelColorsAt(brightness)).c_str(), stdout);
    return true;
}

// The outputs a run can print, of which only one at a time; 0 or the usage error's code.
int CheckOutputs(const CommandLine& line) {
    if (line.json && line.value) return UsageError("--json and --value cannot both be printed");
    if (line.list && line.json) return UsageError("--list and --json: give one of them");
    if (line.list && line.value) return UsageError("--list and --value: give one of them");
    if (line.schedule && (line.json || line.list || line.value))
        return UsageError(
            "--schedule prints the schedule alone: leave out --json, --list, --value");
    if (line.groupGiven && !line.schedule) return UsageError("--group needs --schedule");
    if (line.diagram >= 0 && (line.json || line.list || line.value || line.schedule))
        return UsageError(
            "--diagram prints the diagram alone: leave out --json, --list, --value, --schedule");
    if (line.panel && line.screenshot.empty()) return UsageError("--panel needs --screenshot");
    if (line.tape && (line.json || line.list || line.value || line.schedule || line.diagram >= 0))
        return UsageError(
            "--tape prints the tape alone: leave out --json, --list, --value, "
            "--schedule, --diagram");
    return 0;
}

// How long a script waits for a calculator on its state file to end (another script, say)
// before it gives up.
constexpr int STATE_LOCK_WAIT_MS = 3000;

// A script on a state file takes its lock as a window does, so that neither overwrites the
// other's saves; 0, or the exit code of a script that does not run.
int LockStateFile(const std::string& path) {
    std::string message;
    const InstanceClaim claim = AcquireSingleInstance(path, message, STATE_LOCK_WAIT_MS);
    if (!message.empty()) std::fprintf(stderr, "velloran: %s\n", message.c_str());
    if (claim == InstanceClaim::Alone) return 0;
    if (claim == InstanceClaim::RunningAlready) {
        std::fprintf(stderr,
                     "velloran: a calculator on %s is running (a window or another script); "
                     "the script was not run\n",
                     EscapedText(path, 4096).c_str());
    } else {
        std::fprintf(stderr,
                     "velloran: without a lock another calculator could use %s at the same "
                     "time; the script was not run\n",
                     EscapedText(path, 4096).c_str());
    }
    return 1;
}

// The run itself, once the options are known to go together and the program is read.
int RunChecked(const CommandLine& line, const std::vector<Keycode>& loadedProgram) {
    // With "--load-program -" standard input held the program: the keys are the arguments'.
    ScriptSource source;
    if (!(line.tokens.empty() && line.programFile == "-")) OpenScript(line, source);

    if (!line.statePath.empty()) {
        if (int code = LockStateFile(line.statePath)) return code;
        // From here an end asked for by a signal, or a closed standard output, stops the script
        // and saves what it has done before the process ends as the signal ends it.
        CatchScriptSignals(MachineStop);
    }
    SetStateFilePath(line.statePath);
    // The tape is kept when it is printed, or kept beside a state file; undo is for the faces.
    MachineKeepHistory(false, line.tape || line.panel == TapePanel || !line.statePath.empty());
    // The state is written at the end only: a script that fails on an unknown token leaves it.
    if (!ScriptOpen(false)) return UsageError("cannot open the headless window");
    if (line.setClipboard) ClipboardSetText(Utf8ToUtf16(line.clipboard));
    if (!line.programFile.empty() && !LoadProgram(loadedProgram)) {
        HeadlessSend(MsgDestroy, 0, 0, 0);
        return 2;
    }

    // A limit too long for the milliseconds of an int is as good as none (about 24 days).
    const int maxRunMs = line.maxRunSeconds > INT_MAX / 1000 ? INT_MAX : line.maxRunSeconds * 1000;
    Outcome outcome = RunTokens(line, source, maxRunMs);
    if (!outcome.usageError.empty()) {
        // A script with an unknown token, or one that could not be read to its end, keeps
        // nothing of what ran before: the state file is not written (the tape beside it
        // neither), no picture, no result.
        SetStateFilePath("");
        ScriptWaitIdle(maxRunMs);
        if (!HeadlessCloseRequested()) HeadlessSend(MsgDestroy, 0, 0, 0);
        if (const int signal = CaughtSignal()) {
            ReleaseSingleInstance();
            EndBySignal(signal);
        }
        std::fflush(stdout);  // the lines of --trace before the message
        return UsageError(outcome.usageError);
    }
    if (outcome.runStopped) {
        std::fprintf(stderr,
                     "velloran: a program run or a job went on longer than the limit of %d s "
                     "and was stopped\n",
                     line.maxRunSeconds);
    }
    ScriptWaitIdle(maxRunMs);
    if (const int signal = CaughtSignal()) {
        // Ended by a signal: what the script has done is saved, nothing more is printed.
        if (!HeadlessCloseRequested()) HeadlessSend(MsgDestroy, 0, 0, 0);
        ReleaseSingleInstance();
        EndBySignal(signal);
    }
    // A run that ends on an error message fails: the message, with its meaning and the token
    // after which it came, goes to standard error.
    if (!outcome.strictStop) outcome.error = ScriptFailureShown();
    if (outcome.error) {
        std::string after;
        if (outcome.errorNumber > 0)
            after = " after '" + EscapedText(outcome.errorToken) + "' (token " +
                    std::to_string(outcome.errorNumber) + ")";
        std::fprintf(stderr, "velloran: %s%s\n", ErrorExplained(*outcome.error).c_str(),
                     after.c_str());
    }
    if (outcome.offNumber > 0) {
        std::fprintf(stderr,
                     "velloran: OFF (f CLx, token %zu) turned the calculator off; the %zu "
                     "token%s after it did not run\n",
                     outcome.offNumber, outcome.tokensLeft, outcome.tokensLeft == 1 ? "" : "s");
    }

    // A screenshot or a state file that cannot be written fails the script, after the rest
    // has been done.
    if (line.panel) {
        TogglePanel(static_cast<PanelKind>(line.panel));
        if (line.panelDiagram) TogglePanel(DiagramPanel);  // from the TVM diagram to the cash flows
    }
    bool screenshotFailed = false, scheduleFailed = false;  // also a diagram
    if (!line.screenshot.empty() &&
        !WriteScreenshot(line.screenshot, line.portrait, line.scale > 0 ? line.scale : 1)) {
        std::fprintf(stderr, "velloran: cannot write the screenshot %s\n",
                     EscapedText(line.screenshot, 4096).c_str());
        screenshotFailed = true;
    }
    if (line.json) {
        PrintJson();
    } else if (line.list) {
        PrintProgram();
    } else if (line.schedule) {
        scheduleFailed = !PrintSchedule(line.scheduleGroup);
    } else if (line.diagram >= 0) {
        scheduleFailed = !PrintDiagram(line.diagram);
    } else if (line.tape) {
        for (const std::string& tapeLine : TapeLinesOfThisRun())
            std::printf("%s\n", tapeLine.c_str());
    } else if (!line.trace && !line.value) {
        std::printf("%s\n", ScriptDisplayText().c_str());
    }
    // The end of a script is the end of the window: the state is saved as on closing.
    if (!HeadlessCloseRequested()) HeadlessSend(MsgDestroy, 0, 0, 0);
    // X as ENTER would leave a number being keyed, after the save, so the state file is the
    // same with --value and without.
    if (line.value && !outcome.error) std::printf("%s\n", PlainNumber(ScriptX()).c_str());
    if (outcome.runStopped) return 3;
    if (outcome.error) return 4;
    if (outcome.offNumber > 0) return 5;
    return screenshotFailed || scheduleFailed || StateSaveFailed() ? 1 : 0;
}

}  // namespace

int RunBatch(const CommandLine& line) {
    if (int code = CheckOutputs(line)) return code;
    // The listing is read whole before anything runs: one that does not read changes nothing.
    std::vector<Keycode> loadedProgram;
    if (!line.programFile.empty() && !ReadProgramFile(line.programFile, loadedProgram)) return 2;
    return RunBatch(line, loadedProgram);
}

int RunBatch(const CommandLine& line, const std::vector<Keycode>& program) {
    if (int code = CheckOutputs(line)) return code;
    const int code = RunChecked(line, program);
    // A signal that came while the results were printed: they are saved already.
    if (const int signal = CaughtSignal()) {
        ReleaseSingleInstance();
        EndBySignal(signal);
    }
    return code;
}
