// Batch mode. Every token is checked before anything runs; then each key is touched and lifted
// through the headless window exactly as a tap on the face, and the driver waits for the
// background run a key started before it takes the next token.
#include "app/batch.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/annunciators.h"
#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "engine/text.h"
#include "face/scripted_input.h"
#include "face/window.h"
#include "platform/platform.h"
#include "program/background.h"
#include "program/program_memory.h"
#include "store/state_file.h"

namespace {

struct BatchOptions {
    bool json = false;
    bool trace = false;
    std::string statePath;  // empty: no state file
    int tapDelayMs = 100;
    int maxRunSeconds = 30;
    std::string screenshot;
    bool portrait = false;  // the screenshot unturned
    int scale = 1;          // the screenshot's pixels per surface pixel
    bool setClipboard = false;
    std::string clipboard;
};

enum class Action { Tap, Touch, Lift, TapPoint };

struct Step {
    Action action;
    int key;   // KEY_TABLE index; unused for Lift and TapPoint
    int x, y;  // TapPoint: a point of the unturned 240 x 294 surface
};

// "tap:X,Y", a tap at a point of the surface (the marks of the information screens).
bool ParsePoint(const std::string& text, int& x, int& y) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string xs = text.substr(0, comma), ys = text.substr(comma + 1);
    auto whole = [](const std::string& digits, int& value) {
        const char* end = digits.data() + digits.size();
        auto [ptr, ec] = std::from_chars(digits.data(), end, value);
        return !digits.empty() && ec == std::errc() && ptr == end;
    };
    return whole(xs, x) && whole(ys, y) && x >= 0 && x < SURFACE_WIDTH && y >= 0 &&
           y < SURFACE_HEIGHT;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "velloran: %s\n", message.c_str());
    return 2;
}

bool ParseCount(const char* text, int& value) {
    const char* end = text + std::char_traits<char>::length(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

// Splits a script into tokens; "#" starts a comment to the end of its line.
void SplitScript(const std::string& script, std::vector<std::string>& tokens) {
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) tokens.push_back(word);
    }
}

bool IsNumberToken(const std::string& token) {
    if (token.empty() || token.find_first_not_of("0123456789.") != std::string::npos) return false;
    return std::count(token.begin(), token.end(), '.') <= 1 && token != ".";
}

// Turns tokens into steps; answers the 1-based number of the first bad token, or 0.
size_t Compile(const std::vector<std::string>& tokens, std::vector<std::vector<Step>>& program) {
    for (size_t t = 0; t < tokens.size(); ++t) {
        const std::string& token = tokens[t];
        std::vector<Step> steps;
        int x = 0, y = 0;
        if (token == "up") {
            steps.push_back({Action::Lift, -1, 0, 0});
        } else if (token.rfind("tap:", 0) == 0) {
            if (!ParsePoint(token.substr(4), x, y)) return t + 1;
            steps.push_back({Action::TapPoint, -1, x, y});
        } else if (token.rfind("down:", 0) == 0) {
            int key = KeyIndexFromToken(token.substr(5));
            if (key < 0) return t + 1;
            steps.push_back({Action::Touch, key, 0, 0});
        } else if (int key = KeyIndexFromToken(token); key >= 0) {
            steps.push_back({Action::Tap, key, 0, 0});
        } else if (IsNumberToken(token)) {
            for (char c : token)
                steps.push_back({Action::Tap, KeyIndexFromToken(std::string(1, c)), 0, 0});
        } else {
            return t + 1;
        }
        program.push_back(steps);
    }
    return 0;
}

// ---------------------------------------------------------------- JSON output

// The shortest text that reads back to the same double; plain digits where they are short.
std::string JsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[400];
    double a = std::fabs(v);
    bool plain = a == 0 || (a >= 1e-6 && a < 1e17);
    auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed)
                        : std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string JsonString(const std::u16string& text) {
    std::string utf8 = Utf16ToUtf8(text);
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

std::string JsonArray(const CalcNumber* values, int count) {
    std::string out = "[";
    for (int k = 0; k < count; ++k) out += (k ? ", " : "") + JsonNumber(values[k]);
    return out + "]";
}

// The text held in a fixed-size, zero-padded buffer.
std::u16string BufferedText(const char16_t* text, size_t size) {
    return std::u16string(text, TextLength(text, size));
}

void PrintJson() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    const CalcState& c = calc;
    std::string out = "{";
    out += "\"display\": {\"mantissa\": " +
           JsonString(BufferedText(c.display.mantissaText, MANTISSA_SIZE)) +
           ", \"exponent\": " + JsonString(BufferedText(c.display.exponentText, EXPONENT_SIZE)) +
           ", \"annunciators\": [";
    std::vector<std::u16string> annunciators = AnnunciatorTexts();
    for (size_t k = 0; k < annunciators.size(); ++k)
        out += (k ? ", " : "") + JsonString(annunciators[k]);
    out += std::string("], \"error\": ") + (c.entryState == ErrorShown ? "true" : "false") + "},\n";
    out += " \"stack\": {\"X\": " + JsonNumber(c.X) + ", \"Y\": " + JsonNumber(c.Y) +
           ", \"Z\": " + JsonNumber(c.Z) + ", \"T\": " + JsonNumber(c.T) +
           ", \"LSTx\": " + JsonNumber(c.LSTx) + "},\n";
    out += " \"financial\": {\"n\": " + JsonNumber(c.n) + ", \"i\": " + JsonNumber(c.i) +
           ", \"PV\": " + JsonNumber(c.PV) + ", \"PMT\": " + JsonNumber(c.PMT) +
           ", \"FV\": " + JsonNumber(c.FV) + "},\n";
    out += " \"registers\": " + JsonArray(c.registers, REGISTER_COUNT) + ",\n";
    out += " \"Nj\": " + JsonArray(c.Nj, REGISTER_COUNT) + ",\n";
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

}  // namespace

int RunBatch(int argc, char** argv) {
    BatchOptions options;
    int k = 0;
    for (; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg.rfind("--", 0) != 0) break;
        // The option's value, the next argument; nullptr when there is none.
        auto value = [&]() -> const char* { return k + 1 < argc ? argv[++k] : nullptr; };
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--state") {
            const char* v = value();
            if (!v || !*v) return UsageError("--state needs a file");
            options.statePath = v;
        } else if (arg == "--tap-delay") {
            const char* v = value();
            if (!v || !ParseCount(v, options.tapDelayMs))
                return UsageError("--tap-delay needs a number of milliseconds");
        } else if (arg == "--max-run") {
            const char* v = value();
            if (!v || !ParseCount(v, options.maxRunSeconds))
                return UsageError("--max-run needs a number of seconds");
        } else if (arg == "--screenshot") {
            const char* v = value();
            if (!v || !*v) return UsageError("--screenshot needs a file");
            options.screenshot = v;
        } else if (arg == "--scale") {
            const char* v = value();
            if (!v || !ParseCount(v, options.scale) || options.scale < 1 || options.scale > 8)
                return UsageError("--scale takes a whole number from 1 to 8");
        } else if (arg == "--portrait") {
            options.portrait = true;
        } else if (arg == "--clipboard") {
            const char* v = value();
            if (!v) return UsageError("--clipboard needs a text");
            options.setClipboard = true;
            options.clipboard = v;
        } else if (arg == "--") {
            ++k;
            break;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }

    std::vector<std::string> tokens;
    if (k < argc) {
        for (; k < argc; ++k) SplitScript(argv[k], tokens);
    } else {
        std::string script((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
        SplitScript(script, tokens);
    }
    std::vector<std::vector<Step>> program;
    if (size_t bad = Compile(tokens, program)) {
        return UsageError("unknown key '" + tokens[bad - 1] + "' (token " + std::to_string(bad) +
                          ")");
    }

    SetStateFilePath(options.statePath);
    if (!ScriptOpen()) return UsageError("cannot open the headless window");
    if (options.setClipboard) ClipboardSetText(Utf8ToUtf16(options.clipboard));

    // A limit too long for the milliseconds of an int is as good as none (about 24 days).
    const int maxRunMs =
        options.maxRunSeconds > INT_MAX / 1000 ? INT_MAX : options.maxRunSeconds * 1000;
    bool runStopped = false;
    for (size_t t = 0; t < program.size() && !HeadlessCloseRequested(); ++t) {
        for (const Step& step : program[t]) {
            switch (step.action) {
            case Action::Touch: ScriptTouch(step.key); break;
            case Action::TapPoint:
                HeadlessSend(MsgStylusDown, step.x, step.y, 0);
                HeadlessSend(MsgStylusUp, step.x, step.y, 0);
                if (!ScriptWaitIdle(maxRunMs)) runStopped = true;
                break;
            case Action::Lift:
                ScriptLift();
                if (!ScriptWaitIdle(maxRunMs)) runStopped = true;
                break;
            case Action::Tap: {
                ScriptTouch(step.key);
                ScriptLift();
                // A touch right after the key that started a run is given while it goes on,
                // so a script can stop a job as a person would.
                bool touchNext = t + 1 < program.size() &&
                                 program[t + 1].front().action == Action::Touch &&
                                 &step == &program[t].back();
                if (touchNext && (BackgroundWorkerAlive() || calc.pauseActive)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(options.tapDelayMs));
                } else if (!ScriptWaitIdle(maxRunMs)) {
                    runStopped = true;
                }
                break;
            }
            }
        }
        if (options.trace) std::printf("%s\n", ScriptDisplayText().c_str());
    }
    if (runStopped) {
        std::fprintf(stderr,
                     "velloran: a program run went on longer than the limit of %d s and was "
                     "stopped\n",
                     options.maxRunSeconds);
    }
    ScriptWaitIdle(maxRunMs);

    // A screenshot or a state file that cannot be written fails the script, after the rest
    // has been done.
    bool screenshotFailed = false;
    if (!options.screenshot.empty() &&
        !WriteScreenshot(options.screenshot, options.portrait, options.scale)) {
        std::fprintf(stderr, "velloran: cannot write the screenshot %s\n",
                     options.screenshot.c_str());
        screenshotFailed = true;
    }
    if (options.json) {
        PrintJson();
    } else if (!options.trace) {
        std::printf("%s\n", ScriptDisplayText().c_str());
    }
    // The end of a script is the end of the window: the state is saved as on closing.
    if (!HeadlessCloseRequested()) HeadlessSend(MsgDestroy, 0, 0, 0);
    if (runStopped) return 3;
    return screenshotFailed || StateSaveFailed() ? 1 : 0;
}
