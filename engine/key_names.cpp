// Key tokens of scripts: the ASCII name of each key in the key facts, then the spelling with the
// label's own characters where it has one.
#include "engine/key_names.h"

#include "engine/key_facts.h"

int KeyIndexFromToken(const std::string& token) {
    for (int index = 0; index < KEY_COUNT; ++index) {
        const KeyFacts& name = KEY_FACTS[index];
        if ((name.token && token == name.token) || (name.labelToken && token == name.labelToken))
            return index;
    }
    return -1;
}

std::string KeyToken(int index) {
    if (index < 0 || index >= KEY_COUNT || !KEY_FACTS[index].token) return {};
    return KEY_FACTS[index].token;
}
