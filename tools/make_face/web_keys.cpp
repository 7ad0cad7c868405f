// The page's keys as JSON (web_keys.h).
#include "tools/make_face/web_keys.h"

#include <cstdio>

#include "engine/key_facts.h"
#include "platform/utf.h"

namespace {

// Indexed by KeyTone and KeyPrint: the names the page's style gives them.
const char* const TONE_NAMES[] = {"light", "dark", "f", "g"};
const char* const PRINT_NAMES[] = {"word", "sign", "letter", "prefix", "tall"};

// A JSON string of UTF-8 text.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            // Bytes from 0x80 up, the parts of longer UTF-8 characters, pass unchanged; without
            // the unsigned cast above, a signed char would make them negative and escape them as
            // control characters.
            out += c;
        }
    }
    return out + "\"";
}
std::string Quoted(const char16_t* text) { return Quoted(Utf16ToUtf8(text)); }
std::string Quoted(const char* text) { return Quoted(std::string(text)); }

}  // namespace

std::string WebKeysJson() {
    std::string json = "{\"keys\":[";
    for (int index = 0; index < KEY_COUNT; ++index) {
        // Put before the ENTER test, so that the null entry is separated too.
        if (index) json += ",";
        const KeyFacts& key = KEY_FACTS[index];
        if (index == ENTER_LOWER_INDEX) {
            // The null holds the place, so a position in the array stays the key table index that
            // the brackets' key numbers refer to.
            json += "null";
            continue;
        }
        json += "{\"token\":" + Quoted(key.token) + ",\"tone\":" + Quoted(TONE_NAMES[key.tone]) +
                ",\"print\":" + Quoted(PRINT_NAMES[key.print]) +
                ",\"label\":" + Quoted(key.printed) + ",\"f\":" + Quoted(key.printedF) +
                ",\"g\":" + Quoted(key.printedG) + ",\"spoken\":" + Quoted(key.spoken) +
                ",\"spokenF\":" + Quoted(key.spokenF) + ",\"spokenG\":" + Quoted(key.spokenG) + "}";
    }
    json += "],\"brackets\":[";
    for (int k = 0; k < KEY_BRACKET_COUNT; ++k) {
        const KeyBracket& bracket = KEY_BRACKETS[k];
        json += std::string(k ? "," : "") + "{\"text\":" + Quoted(bracket.text) + ",\"keys\":[";
        // Counts down from the higher index, one KEY_COLUMNS a step, with a comma only when
        // another key follows: firstKey = lastKey + 2 * KEY_COLUMNS gives three numbers and two
        // commas.
        for (int key = bracket.firstKey; key >= bracket.lastKey; key -= KEY_COLUMNS)
            json += std::to_string(key) + (key - KEY_COLUMNS >= bracket.lastKey ? "," : "");
        json += "]}";
    }
    return json + "]}\n";
}
