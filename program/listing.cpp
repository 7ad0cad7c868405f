// Keystroke programs as text: the names of the keys a listing uses, the text of a keycode, the
// reading of a line and of a whole listing, and program memory written and replaced as one.
//
// The names are the file format: they stay as they are when the face's labels change, so that
// listings written today still read. They are the texts the display shows for a program line
// (the key table's labels), and for the four keys without a label the name printed on the face.
#include "program/listing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "engine/calc_state.h"
#include "engine/key_facts.h"
#include "engine/key_names.h"
#include "engine/keys.h"
#include "platform/utf.h"

namespace {

constexpr int POINT_KEY = 11;
constexpr int GOTO_KEY = 30;  // R↓, whose g function is GTO

// The labels of the key facts in UTF-8, made once: [index][selector], the main label replaced
// by the key's listing name where the face prints none.
struct ListingLabels {
    std::string text[KEY_COUNT][3];
    ListingLabels() {
        for (int index = 0; index < KEY_COUNT; ++index) {
            const KeyFacts& key = KEY_FACTS[index];
            text[index][0] = key.unlabelled ? key.unlabelled : Utf16ToUtf8(key.label);
            text[index][1] = Utf16ToUtf8(key.fLabel);
            text[index][2] = Utf16ToUtf8(key.gLabel);
        }
    }
};

const ListingLabels& Labels() {
    static const ListingLabels labels;
    return labels;
}

// The keys before the line's key that make its prefix type, by type, named in a listing by
// their own listing names ("STO −" is STO and the − key); a type that is never recorded has none.
constexpr int DIVIDE_KEY = 0, MULTIPLY_KEY = 1, SUBTRACT_KEY = 2, ADD_KEY = 3;
constexpr int RCL_KEY = 23, STO_KEY = 27, G_KEY = 31, F_KEY = 35;
struct PrefixKeys {
    bool recorded;
    int first, second;  // NO_KEY where there is none
};
// clang-format off
constexpr PrefixKeys PREFIX_KEYS[PREFIX_COUNT] = {
    // recorded  first    second          type
    {true,       NO_KEY,  NO_KEY},        // 0 none
    {true,       F_KEY,   NO_KEY},        // 1
    {true,       G_KEY,   NO_KEY},        // 2
    {true,       RCL_KEY, NO_KEY},        // 3
    {true,       STO_KEY, NO_KEY},        // 4
    {false,      NO_KEY,  NO_KEY},        // 5 RCL f, recorded as f
    {false,      NO_KEY,  NO_KEY},        // 6 STO f, recorded as f
    {true,       RCL_KEY, G_KEY},         // 7 (the financial keys; the others record as g)
    {false,      NO_KEY,  NO_KEY},        // 8 STO g, recorded as g
    {false,      NO_KEY,  NO_KEY},        // 9 exponent entry
    {false,      NO_KEY,  NO_KEY},        // 10 GTO: a GTO step has its own text
    {false,      NO_KEY,  NO_KEY},        // 11 full mantissa
    {true,       STO_KEY, ADD_KEY},       // 12
    {true,       STO_KEY, SUBTRACT_KEY},  // 13
    {true,       STO_KEY, MULTIPLY_KEY},  // 14
    {true,       STO_KEY, DIVIDE_KEY},    // 15
    {true,       RCL_KEY, ADD_KEY},       // 16
    {true,       RCL_KEY, SUBTRACT_KEY},  // 17
    {true,       RCL_KEY, MULTIPLY_KEY},  // 18
    {true,       RCL_KEY, DIVIDE_KEY},    // 19
    {false,      NO_KEY,  NO_KEY},        // 20 GTO .
};
// clang-format on

// The words of each recorded prefix type in UTF-8, made once from the keys' listing names;
// null for a type that is never recorded.
const std::string* PrefixWords(int type) {
    static const struct Words {
        std::string text[PREFIX_COUNT];
        Words() {
            for (int t = 0; t < PREFIX_COUNT; ++t) {
                for (int key : {PREFIX_KEYS[t].first, PREFIX_KEYS[t].second}) {
                    if (key == NO_KEY) continue;
                    if (!text[t].empty()) text[t] += ' ';
                    text[t] += Labels().text[key][0];
                }
            }
        }
    } words;
    return PREFIX_KEYS[type].recorded ? &words.text[type] : nullptr;
}

constexpr const char* RAW_WORD = "keycode";
constexpr size_t MAX_LINE_WORDS = 5;
constexpr const char* GTO_WORD = "GTO";

// The label a line of this type shows: f for type f, g for g and RCL g, the key's own otherwise.
int SelectorOfType(int type) {
    if (type == PrefixF) return 1;
    if (type == PrefixG || type == PrefixRclG) return 2;
    return 0;
}

// Types whose display shows the dot of a register R.0 to R.9 against the key: "RCL  .1".
bool ShowsDotGlued(int type) {
    return (type >= PrefixRcl && type <= PrefixStoG) ||
           (type >= PrefixStoAdd && type <= PrefixRclDiv);
}

const std::string& LabelOf(int index, int selector) { return Labels().text[index][selector]; }

// The name of the key under its selector, or its own name where that label is empty.
std::string KeyName(int index, int selector) {
    const std::string& label = LabelOf(index, selector);
    return !label.empty() ? label : LabelOf(index, 0);
}

std::string ThreeDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

bool ReadNumber(std::string_view text, size_t maxDigits, int& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && IsBlank(text[k])) ++k;
        size_t start = k;
        while (k < text.size() && !IsBlank(text[k])) ++k;
        if (k > start) words.push_back(text.substr(start, k - start));
    }
    return words;
}

std::string Joined(const std::vector<std::string_view>& words, size_t from, size_t to) {
    std::string text;
    for (size_t k = from; k < to; ++k) {
        if (k > from) text += ' ';
        text += words[k];
    }
    return text;
}

// The key named by text for a line whose label selector is `selector`: that label first, then
// Equal but for the case of ASCII letters, as batch scripts read their key tokens.
bool SameButCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

// A batch token in any case ("enter", "clx"); no two tokens differ in case alone.
int KeyOfTokenInAnyCase(const std::string& text) {
    if (int index = KeyIndexFromToken(text); index >= 0) return index;
    for (int index = 0; index < KEY_COUNT; ++index)
        if (!KeyToken(index).empty() && SameButCase(text, KeyToken(index))) return index;
    return -1;
}

// the key's own name, then a batch token in any case. -1 when no key has that name.
int KeyNamed(const std::string& text, int selector) {
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (index == ENTER_LOWER_INDEX) continue;
        const std::string& label = LabelOf(index, selector);
        if (!label.empty() && text == label) return index;
    }
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (index != ENTER_LOWER_INDEX && text == LabelOf(index, 0)) return index;
    }
    return KeyOfTokenInAnyCase(text);
}

// The prefix type of the words before the key ("RCL", "STO +", "RCL g"), or -1.
int TypeOfWords(const std::string& words) {
    for (int type = 0; type < PREFIX_COUNT; ++type) {
        if (const std::string* prefix = PrefixWords(type); prefix && SameButCase(words, *prefix))
            return type;
    }
    // STO and RCL with an arithmetic key named by its batch token: "STO -", "RCL *".
    constexpr int ARITHMETIC_OFFSET[4] = {3, 2, 1, 0};  // ÷ × − + from STO + or RCL +
    for (const char* word : {"STO ", "RCL "}) {
        if (!SameButCase(std::string_view(words).substr(0, 4), word)) continue;
        int key = KeyIndexFromToken(words.substr(4));
        if (key < 0 || key > 3) return -1;
        return (word[0] == 'S' ? PrefixStoAdd : PrefixRclAdd) + ARITHMETIC_OFFSET[key];
    }
    return -1;
}

// The name of a function key under another prefix than the one the text gives, for the error:
// "AMORT" is the f function of n.
std::string FunctionHint(const std::string& text) {
    for (int selector = 1; selector <= 2; ++selector) {
        for (int index = 0; index < KEY_COUNT; ++index) {
            if (index == ENTER_LOWER_INDEX) continue;
            if (!LabelOf(index, selector).empty() && text == LabelOf(index, selector))
                return "; it is " + std::string(selector == 1 ? "f " : "g ") + text;
        }
    }
    return {};
}

// At most 40 bytes of a text for a message, cut before a UTF-8 character, not inside it, with
// the bytes that could disturb a terminal escaped.
std::string Shortened(std::string_view text) {
    constexpr size_t MOST = 40;
    if (text.size() <= MOST) return EscapedText(text, MOST);
    size_t end = MOST;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return EscapedText(text.substr(0, end), end) + "…";
}

// "." or the face's "•": the point key, which after STO or RCL names a register R.0 to R.9.
bool IsPointWord(std::string_view word) {
    return KeyIndexFromToken(std::string(word)) == POINT_KEY;
}

// The length of the point at the start of a key's name written against it (".1", "•1"), or 0.
size_t GluedPointLength(const std::string& name) {
    for (size_t length = 1; length < name.size() && length <= 3; ++length)
        if (IsPointWord(std::string_view(name).substr(0, length))) return length;
    return 0;
}

bool IsNumberText(std::string_view text) {
    return text.size() > 1 && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool ReadGotoStep(const std::vector<std::string_view>& words, Keycode& keycode,
                  std::string& error) {
    int target = 0;
    if (words.size() != 2 || !ReadNumber(words[1], 3, target)) {
        error = "GTO needs the line it goes to, 000 to 999, as in GTO 012";
        return false;
    }
    keycode = GTO_KEYCODE_BASE + target;
    return true;
}

bool ReadRawKeycode(const std::vector<std::string_view>& words, Keycode& keycode,
                    std::string& error) {
    int value = 0;
    if (words.size() != 2 || !ReadNumber(words[1], 5, value) || !IsValidKeycode(value)) {
        error = "keycode needs the number of a keycode a program line can hold";
        return false;
    }
    keycode = value;
    return true;
}

// A line's number, "001" or the display's "001:"; false for a word that is not one.
bool ReadLineNumber(std::string_view word, int& number) {
    if (!word.empty() && word.back() == ':') word.remove_suffix(1);
    return ReadNumber(word, 3, number);
}

// The digits of a line that GTO goes to, written in one word or one word per digit ("005",
// "0 0 5", "5"); false unless they are one to three digits in all.
bool GotoDigits(const std::vector<std::string_view>& words, size_t from, std::string& digits) {
    digits.clear();
    for (size_t k = from; k < words.size(); ++k) {
        if (words[k].find_first_not_of("0123456789") != std::string_view::npos) return false;
        digits += words[k];
    }
    return !digits.empty() && digits.size() <= 3;
}

// Other ways people write a line, as the line's own text: GTO as its keys ("g R↓ 005", "g RDN
// 0 0 5", "g GTO 5", "GTO 0 0 5") and STO or RCL against what follows ("STO+1", "rcl1",
// "RCL.1"). Empty when the words are none of these.
std::string OwnSpelling(const std::vector<std::string_view>& words) {
    std::string digits;
    if (words.size() >= 3 && SameButCase(words[0], "g")) {
        const std::string key(words[1]);
        const bool gotoKey = KeyNamed(key, 0) == GOTO_KEY || SameButCase(key, GTO_WORD);
        if (gotoKey && GotoDigits(words, 2, digits)) return std::string(GTO_WORD) + " " + digits;
    }
    if (words.size() >= 3 && SameButCase(words[0], GTO_WORD) && GotoDigits(words, 1, digits))
        return std::string(GTO_WORD) + " " + digits;
    const std::string_view first = words[0];
    if (first.size() <= 3 ||
        !(SameButCase(first.substr(0, 3), "STO") || SameButCase(first.substr(0, 3), "RCL")))
        return {};
    std::string text(first.substr(0, 3));
    std::string_view rest = first.substr(3);
    // An arithmetic key against it: the batch token or the face's sign, one or more bytes.
    for (size_t length = 1; length <= 3 && length < rest.size(); ++length) {
        const int key = KeyIndexFromToken(std::string(rest.substr(0, length)));
        if (key >= 0 && key <= 3) {
            text += " " + std::string(rest.substr(0, length));
            rest.remove_prefix(length);
            break;
        }
    }
    text += " " + std::string(rest);
    for (size_t k = 1; k < words.size(); ++k) text += " " + std::string(words[k]);
    return text;
}

}  // namespace

std::string ListingLineText(Keycode keycode) {
    if (!IsValidKeycode(keycode)) return {};
    if (keycode >= GTO_KEYCODE_BASE)
        return std::string(GTO_WORD) + " " + ThreeDigits(keycode - GTO_KEYCODE_BASE);
    KeycodeFields f = SplitKeycode(keycode);
    int index = KeyIndex(f.row, f.column);
    const std::string* prefix = PrefixWords(f.type);
    if (index == ENTER_LOWER_INDEX || f.selector != SelectorOfType(f.type) || !prefix)
        return std::string(RAW_WORD) + " " + std::to_string(keycode);
    std::string text = *prefix;
    if (f.dot) text += text.empty() ? "." : " .";
    if (!text.empty()) text += ' ';
    return text + KeyName(index, f.selector);
}

bool ReadListingLine(std::string_view text, Keycode& keycode, std::string& error) {
    std::vector<std::string_view> words = Words(text);
    if (words.empty()) {
        error = "no key";
        return false;
    }
    if (std::string own = OwnSpelling(words); !own.empty() && own != text) {
        std::string ownError;
        if (ReadListingLine(own, keycode, ownError)) return true;
    }
    if (SameButCase(words[0], GTO_WORD)) return ReadGotoStep(words, keycode, error);
    if (SameButCase(words[0], RAW_WORD)) return ReadRawKeycode(words, keycode, error);

    // The most a line holds: two prefix words, the dot and a label of two words ("RCL g . CL x").
    if (words.size() > MAX_LINE_WORDS) {
        // Built from the left: GCC 12 at -O3 takes "'" + a temporary for an overlapping copy.
        error = std::string("'") +
                Shortened(Joined(words, 0, std::min(words.size(), MAX_LINE_WORDS * 4))) +
                "' is more keys than one program line holds";
        return false;
    }
    // The key is the end of the line, the words before it the prefix and the dot; since a label
    // may hold a blank ("CL x", "LST x"), every split is tried, the longest prefix first.
    std::string unknown;
    for (size_t split = words.size(); split-- > 0;) {
        size_t prefixEnd = split;
        int dot = 0;
        if (prefixEnd > 0 && IsPointWord(words[prefixEnd - 1])) {
            dot = 1;
            prefixEnd -= 1;
        }
        int type = TypeOfWords(Joined(words, 0, prefixEnd));
        if (type < 0) continue;
        std::string name = Joined(words, split, words.size());
        int index = KeyNamed(name, SelectorOfType(type));
        // The display's "RCL  .1": the dot written against the key.
        if (size_t point = GluedPointLength(name);
            index < 0 && !dot && ShowsDotGlued(type) && point) {
            index = KeyNamed(name.substr(point), SelectorOfType(type));
            dot = index >= 0;
        }
        if (index >= 0 && index != ENTER_LOWER_INDEX) {
            keycode = EncodeKeycode(
                {type, index / KEY_COLUMNS, index % KEY_COLUMNS, SelectorOfType(type), dot, 0});
            return true;
        }
        if (unknown.empty()) unknown = name;
    }
    const bool number = IsNumberText(unknown);
    const std::string hint = words.size() == 1 ? FunctionHint(unknown) : "";
    unknown = Shortened(unknown);
    if (number) {
        error =
            "'" + unknown + "' is more than one key; each key of a number has a line of its own";
    } else {
        error = "unknown key '" + unknown + "'" + hint;
    }
    return false;
}

bool ReadListing(std::string_view text, std::vector<Keycode>& keycodes, ListingError& error) {
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        text.remove_prefix(BYTE_ORDER_MARK.size());
    std::vector<Keycode> lines;
    int textLine = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        textLine += 1;
        line = line.substr(0, line.find('#'));
        std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& message) {
            error = {textLine, message};
            return false;
        };
        const int next = static_cast<int>(lines.size()) + 1;
        int number = 0;
        bool numbered = words.size() > 1 && ReadLineNumber(words[0], number);
        if (!numbered && words.size() == 1 && words[0].back() == ':' &&
            ReadLineNumber(words[0], number))
            return fail("line " + ThreeDigits(number) + " has no key");
        if (numbered && number != next) {
            return fail("line number " + ThreeDigits(number) +
                        " is out of order: " + ThreeDigits(next) + " comes next");
        }
        if (next > MAX_PROGRAM_LINES) {
            return fail("more than " + std::to_string(MAX_PROGRAM_LINES) +
                        " lines: program memory holds no more");
        }
        std::string_view keys = line;
        if (numbered) keys = line.substr(words[1].data() - line.data());
        Keycode keycode = 0;
        std::string message;
        if (!ReadListingLine(keys, keycode, message)) return fail(message);
        lines.push_back(keycode);
    }
    keycodes = std::move(lines);
    return true;
}

std::string WriteListing(const std::vector<Keycode>& keycodes) {
    std::string text;
    for (size_t k = 0; k < keycodes.size(); ++k)
        text += ThreeDigits(static_cast<int>(k) + 1) + "  " + ListingLineText(keycodes[k]) + "\n";
    return text;
}

std::vector<Keycode> ProgramKeycodes() {
    const Keycode* lines = calc.programSteps + 1;
    return {lines, lines + calc.programLength};
}

std::string ProgramListing() { return WriteListing(ProgramKeycodes()); }

bool ReplaceProgram(const std::vector<Keycode>& keycodes) {
    if (keycodes.size() > static_cast<size_t>(MAX_PROGRAM_LINES)) return false;
    if (!SetProgramKeycodes(keycodes.data(), static_cast<int>(keycodes.size()))) return false;
    GoToLine(0);
    return true;
}
