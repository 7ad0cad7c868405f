// Reading batch scripts: a tokenizer over blocks of bytes, the case-free key names, the nearest
// names for a typing error, and the escaping of a bad token for its message.
#include "face/script_tokens.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "dispatch/service_commands.h"
#include "engine/key_names.h"
#include "engine/keys.h"
#include "engine/text.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace {

constexpr size_t BLOCK_SIZE = 1 << 16;

// What a byte is to the reader: part of a token, a blank between tokens, or the comment mark.
enum ByteClass : uint8_t { TokenByte, BlankByte, CommentByte };

constexpr std::array<uint8_t, 256> BYTE_CLASSES = [] {
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = BlankByte;
    classes['#'] = CommentByte;
    return classes;
}();

ByteClass ClassOf(char c) {
    return static_cast<ByteClass>(BYTE_CLASSES[static_cast<unsigned char>(c)]);
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldedText(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = Folded(c);
    return folded;
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (Folded(text[k]) != prefix[k]) return false;
    return true;
}

// How often a read that waits for input looks whether the script is to end.
constexpr int STOP_POLL_MS = 50;

// Waits until fd has input (or its end) to read; false once source.stopped answers true.
bool InputReady(ScriptSource& source) {
    pollfd ready{source.fd, POLLIN, 0};
    for (;;) {
        if (source.stopped()) return false;
        const int count = poll(&ready, 1, STOP_POLL_MS);
        if (count != 0 && !(count < 0 && errno == EINTR)) return true;  // an error: read tells
    }
}

// Makes the next bytes available in source.block; false at the end. An argument ends with a
// line break of its own, so that a comment ends with its argument.
bool Fill(ScriptSource& source) {
    source.at = source.end = 0;
    if (source.fd < 0) {
        if (source.argument >= source.arguments.size()) return false;
        std::string_view text = source.arguments[source.argument++];
        source.block.assign(text.begin(), text.end());
        source.block.push_back('\n');
        source.end = source.block.size();
        return true;
    }
    source.block.resize(BLOCK_SIZE);
    for (;;) {
        if (source.stopped && !InputReady(source)) return false;
        ssize_t count = read(source.fd, source.block.data(), BLOCK_SIZE);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            source.failed = true;
            source.readError = errno;
        }
        if (count <= 0) return false;
        source.end = static_cast<size_t>(count);
        return true;
    }
}

// Other names a script may give a key: what the shell leaves alone in place of "*" and
// "x<>y", and the face's own y^x.
struct KeyAlias {
    const char* alias;
    const char* token;  // the key token it stands for
};
// clang-format off
const KeyAlias KEY_ALIASES[] = {
    // alias    key token
    {"x",       "*"},
    {"^",       "y^x"},
    {"swap",    "x<>y"},
};
// clang-format on

// Names people try for keys that have none of their own: a script with one is refused, and the
// message names the keys that do it.
struct KeySuggestion {
    const char* name;  // folded
    const char* keys;  // the key tokens meant
};
// clang-format off
const KeySuggestion KEY_SUGGESTIONS[] = {
    // name        keys
    {"sqrt",       "g y^x"},
    {"√",          "g y^x"},
    {"√x",         "g y^x"},
    {"sq",         "g *"},
    {"x^2",        "g *"},
    {"x²",         "g *"},
    {"ln",         "g %T"},
    {"log",        "g %T (LN; there is no common logarithm)"},
    {"exp",        "g 1/x"},
    {"e^x",        "g 1/x"},
    {"inv",        "1/x"},
    {"recip",      "1/x"},
    {"neg",        "CHS"},
    {"+/-",        "CHS"},
    {"clear",      "CLx"},
    {"clr",        "CLx"},
    {"off",        "f CLx"},
    {"=",          "g ENTER"},
    {"lastx",      "g +"},
    {"lstx",       "g +"},
    {"n!",         "g 3"},
    {"fact",       "g 3"},
    {"pow",        "y^x"},
    {"**",         "y^x"},
    {"div",        "/"},
    {"mul",        "x"},
    {"times",      "x"},
    {"sub",        "-"},
    {"minus",      "-"},
    {"add",        "+"},
    {"plus",       "+"},
    {"return",     "ENTER"},
    {"ret",        "ENTER"},
    {"goto",       "g RDN and three digits"},
    {"gto",        "g RDN and three digits"},
    {"frac",       "g D%"},
    {"intg",       "g %"},
    {"int",        "g % (INTG) or f i (INT)"},
};
// clang-format on

// Key tokens and their aliases by their folded spelling.
const std::unordered_map<std::string, int>& FoldedKeyTokens() {
    static const std::unordered_map<std::string, int> tokens = [] {
        std::unordered_map<std::string, int> map;
        for (int index = 0; index < KEY_COUNT; ++index) {
            std::string token = KeyToken(index);
            if (!token.empty()) map.emplace(FoldedText(token), index);
        }
        for (const KeyAlias& alias : KEY_ALIASES)
            map.emplace(FoldedText(alias.alias), KeyIndexFromToken(alias.token));
        return map;
    }();
    return tokens;
}

// A number in ordinary notation: a sign, digits with a point ("12", "-2.5", ".5", "5."), an
// exponent after e or E ("1e5", "2.5E-3").
bool IsNumberNotation(std::string_view text) {
    size_t k = 0;
    auto digits = [&] {
        const size_t start = k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        return k - start;
    };
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) ++k;
    size_t count = digits();
    if (k < text.size() && text[k] == '.') {
        ++k;
        count += digits();
    }
    if (count == 0) return false;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < text.size() && (text[k] == '-' || text[k] == '+')) ++k;
        if (digits() == 0) return false;
    }
    return k == text.size();
}

// Digits grouped as people write them, "300,000" or "1,234.56" (also with ' or _), with the
// number the calculator reads in its place; empty for any other text.
std::string UngroupedNumber(std::string_view text) {
    size_t k = 0;
    std::string plain;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) plain += text[k++];
    size_t run = 0, groups = 0;
    char mark = 0;
    for (; k < text.size() && text[k] != '.'; ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++run;
            continue;
        }
        if ((c != ',' && c != '\'' && c != '_') || (mark && c != mark)) return {};
        if (run == 0 || (groups == 0 && run > 3) || (groups > 0 && run != 3)) return {};
        mark = c;
        ++groups;
        run = 0;
    }
    if (groups == 0 || run != 3) return {};
    plain += text.substr(k);
    return IsNumberNotation(plain) ? plain : std::string();
}

// "3,5": a decimal comma, and the number with the point the calculator reads; empty otherwise.
std::string PointedNumber(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return {};
    std::string pointed(text);
    pointed[comma] = '.';
    return pointed.find('.') == comma && IsNumberNotation(pointed) ? pointed : std::string();
}

// Edits from one text to the other: insertions, deletions, replacements and swaps of two
// neighbours, each counting one.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

bool NextScriptToken(ScriptSource& source, std::string& token) {
    token.clear();
    if (source.ended) return false;
    for (;;) {
        if (source.at == source.end && !Fill(source)) {
            source.ended = true;
            if (token.empty()) return false;
            ++source.tokens;
            return true;
        }
        const char* bytes = source.block.data();
        while (source.at < source.end) {
            if (source.inComment) {
                const void* line = std::memchr(bytes + source.at, '\n', source.end - source.at);
                if (!line) {
                    source.at = source.end;
                    break;
                }
                source.at = static_cast<size_t>(static_cast<const char*>(line) - bytes) + 1;
                source.inComment = false;
                continue;
            }
            const ByteClass kind = ClassOf(bytes[source.at]);
            if (kind != TokenByte) {
                source.inComment = kind == CommentByte;
                ++source.at;
                if (!token.empty()) {
                    ++source.tokens;
                    return true;
                }
                continue;
            }
            // The rest of the token in this block, at once.
            size_t stop = source.at;
            while (stop < source.end && ClassOf(bytes[stop]) == TokenByte) ++stop;
            token.append(bytes + source.at, stop - source.at);
            source.at = stop;
        }
    }
}

int ScriptKeyIndex(std::string_view token) {
    if (token.empty() || token.size() > 16) return -1;
    // One character, the commonest token by far: digits, the point and the operators.
    static const std::array<int8_t, 128> single = [] {
        std::array<int8_t, 128> table;
        table.fill(-1);
        for (int index = 0; index < KEY_COUNT; ++index) {
            std::string name = KeyToken(index);
            if (name.size() == 1)
                table[static_cast<unsigned char>(Folded(name[0]))] = static_cast<int8_t>(index);
        }
        for (const KeyAlias& alias : KEY_ALIASES) {
            if (alias.alias[1] == 0)
                table[static_cast<unsigned char>(Folded(alias.alias[0]))] =
                    static_cast<int8_t>(KeyIndexFromToken(alias.token));
        }
        return table;
    }();
    if (token.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(Folded(token[0]));
        return c < single.size() ? single[c] : -1;
    }
    char folded[16];
    for (size_t k = 0; k < token.size(); ++k) folded[k] = Folded(token[k]);
    const auto& tokens = FoldedKeyTokens();
    auto found = tokens.find(std::string(folded, token.size()));
    if (found != tokens.end()) return found->second;
    // The spellings with the label's own characters ("÷", "R↓"), exactly or with capitals.
    if (std::all_of(token.begin(), token.end(), [](char c) { return (c & 0x80) == 0; })) return -1;
    std::string text(token);
    if (int index = KeyIndexFromToken(text); index >= 0) return index;
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return KeyIndexFromToken(text);
}

int NumberKeyIndex(char c) {
    static const std::array<int, 11> keys = [] {
        std::array<int, 11> table{};
        for (int k = 0; k < 10; ++k) table[k] = ScriptKeyIndex(std::string(1, char('0' + k)));
        table[10] = ScriptKeyIndex(".");
        return table;
    }();
    if (c >= '0' && c <= '9') return keys[c - '0'];
    return c == '.' ? keys[10] : -1;
}

bool ReadScriptToken(std::string_view token, ScriptStep& step) {
    step = ScriptStep{};
    if (int key = ScriptKeyIndex(token); key >= 0) {
        step.action = ScriptAction::Tap;
        step.key = key;
        return true;
    }
    if (token.size() == 2 && StartsFolded(token, "up")) {
        step.action = ScriptAction::Lift;
        return true;
    }
    if (StartsFolded(token, "down:")) {
        step.action = ScriptAction::Touch;
        step.key = ScriptKeyIndex(token.substr(5));
        return step.key >= 0;
    }
    if (StartsFolded(token, "tap:")) {
        // "tap:X,Y", a point of the unturned surface: the marks of the information screens.
        std::string_view point = token.substr(4);
        size_t comma = point.find(',');
        if (comma == std::string_view::npos) return false;
        auto whole = [](std::string_view digits, int& value) {
            const char* end = digits.data() + digits.size();
            auto [ptr, ec] = std::from_chars(digits.data(), end, value);
            return !digits.empty() && ec == std::errc() && ptr == end;
        };
        step.action = ScriptAction::TapPoint;
        return whole(point.substr(0, comma), step.x) && whole(point.substr(comma + 1), step.y) &&
               step.x >= 0 && step.x < SURFACE_WIDTH && step.y >= 0 && step.y < SURFACE_HEIGHT;
    }
    // A number: up to ten digits with at most one point are its keys; any other number in
    // ordinary notation is keyed as its paste would key it.
    if (!IsNumberNotation(token)) return false;
    // Digits and a point are keyed one by one, as the paste keys them, leading zeros and all
    // (the three digits of g RDN 005); any other number as its paste keys it.
    const bool plain = token.find_first_not_of("0123456789.") == std::string_view::npos;
    const size_t digits = token.size() - (token.find('.') != std::string_view::npos ? 1 : 0);
    step.action = plain && digits <= 10 ? ScriptAction::Number : ScriptAction::NumberText;
    return true;
}

bool NumberTokenKeys(std::string_view token, bool programMode, std::vector<int>& keys) {
    keys.clear();
    const ParsedNumber p = ParseNumberText(Utf8ToUtf16(std::string(token)));
    if (!p.found) return false;
    auto keyDigits = [&](const char* text) {
        for (; *text; ++text) keys.push_back(NumberKeyIndex(*text));
    };
    const int chs = KeyIndexFromToken("CHS");
    auto keyExponent = [&](int exponent) {
        if (exponent == 0) return;
        keys.push_back(KeyIndexFromToken("EEX"));
        keyDigits(std::to_string(std::abs(exponent)).c_str());
        if (exponent < 0) keys.push_back(chs);
    };
    char text[64];
    if (PasteKeysNumber(p)) {
        // The digits as the paste writes them into the entry, then the signs.
        PrintFixed(std::fabs(p.mantissa), p.decimals, text, sizeof text);
        keyDigits(text);
        if (p.mantissa < 0) keys.push_back(chs);
        keyExponent(p.exponent);
        return true;
    }
    if (!programMode) return false;
    // A program line holds keys only: the number as the paste rounds it, in ten digits and an
    // exponent ("1.234567890 EEX 11").
    const CalcNumber value = PastedValue(p);
    if (value == 0) {
        keys.push_back(NumberKeyIndex('0'));
        return true;
    }
    PrintScientific(std::fabs(value), 9, text, sizeof text);
    std::string mantissa(text, std::strchr(text, 'e'));
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    const char* written = std::strchr(text, 'e') + 1;
    int exponent = ReadInteger(written + (*written == '+' ? 1 : 0));
    if (exponent < -99) {  // 9.99999999e-100 is 0.999999999e-99
        mantissa = "0." + mantissa.substr(0, 1) + mantissa.substr(mantissa.size() > 1 ? 2 : 1);
        exponent += 1;
    }
    keyDigits(mantissa.c_str());
    if (value < 0) keys.push_back(chs);
    keyExponent(exponent);
    return true;
}

std::string NearestKeyTokens(std::string_view token) {
    if (token.empty() || token.size() > 32) return {};
    // A typing error is one edit in a short name, two in a longer one.
    const size_t limit = token.size() <= 5 ? 1 : 2;
    const std::string folded = FoldedText(token);
    std::vector<std::string> nearest;
    size_t best = limit + 1;
    for (int index = 0; index < KEY_COUNT; ++index) {
        // Digits and operators are not mistyped into letters: only names with a letter.
        std::string name = KeyToken(index);
        if (name.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
            std::string::npos)
            continue;
        size_t distance = EditDistance(folded, FoldedText(name));
        if (distance > limit || distance > best) continue;
        if (distance < best) nearest.clear();
        best = distance;
        nearest.push_back(name);
    }
    // Many names one edit away (from a single character) suggest nothing.
    if (nearest.empty() || nearest.size() > 3) return {};
    std::string text = nearest[0];
    for (size_t k = 1; k < nearest.size(); ++k)
        text += (k + 1 == nearest.size() ? " or " : ", ") + nearest[k];
    return text;
}

std::string UnknownTokenMessage(std::string_view token, size_t number) {
    std::string message =
        "unknown key '" + EscapedText(token) + "' (token " + std::to_string(number) + ")";
    if (std::string plain = UngroupedNumber(token); !plain.empty())
        return message + "; a number is written without grouping: " + plain;
    if (std::string pointed = PointedNumber(token); !pointed.empty())
        return message + "; a number is written with a '.' point: " + pointed;
    const std::string folded = FoldedText(token);
    for (const KeySuggestion& suggestion : KEY_SUGGESTIONS)
        if (folded == suggestion.name) return message + "; did you mean " + suggestion.keys + "?";
    // An unquoted * is a list of file names by the time it gets here.
    struct stat file {};
    if (token.size() < 256 && token.find('/') == std::string_view::npos &&
        stat(std::string(token).c_str(), &file) == 0)
        return message + "; it names a file here: write * as x or quote it ('*')";
    std::string_view prefix;
    std::string_view name = token;
    if (StartsFolded(token, "down:")) {
        prefix = token.substr(0, 5);
        name = token.substr(5);
    } else if (StartsFolded(token, "tap:")) {
        return message;  // a point outside the surface: no name is near
    }
    std::string nearest = NearestKeyTokens(name);
    if (!nearest.empty() && prefix.empty()) return message + "; did you mean " + nearest + "?";
    // After down: only one key can be meant.
    if (!nearest.empty() && nearest.find(' ') == std::string::npos)
        return message + "; did you mean " + EscapedText(prefix) + nearest + "?";
    return message;
}
