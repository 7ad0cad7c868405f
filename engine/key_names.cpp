// Key tokens of scripts: the ASCII name of each key in the key facts, then the spelling with the
// label's own characters where the key facts take its printed label as a token too.
#include "engine/key_names.h"

#include "engine/key_facts.h"
#include "platform/utf.h"

namespace {

// The printed labels that are tokens, in UTF-8 as scripts write them, made once; empty for the
// other keys.
struct PrintedTokens {
    std::string text[KEY_COUNT];
    PrintedTokens() {
        for (int index = 0; index < KEY_COUNT; ++index)
            if (KEY_FACTS[index].printedToken) text[index] = Utf16ToUtf8(KEY_FACTS[index].printed);
    }
};

const PrintedTokens& Printed() {
    static const PrintedTokens tokens;
    return tokens;
}

}  // namespace

int KeyIndexFromToken(const std::string& token) {
    const PrintedTokens& printed = Printed();
    for (int index = 0; index < KEY_COUNT; ++index) {
        const KeyFacts& name = KEY_FACTS[index];
        if ((name.token && token == name.token) ||
            (!printed.text[index].empty() && token == printed.text[index]))
            return index;
    }
    return -1;
}

std::string KeyToken(int index) {
    if (index < 0 || index >= KEY_COUNT || !KEY_FACTS[index].token) return {};
    return KEY_FACTS[index].token;
}
