// The X names of typed characters, as the desktop window hands them to the keyboard map.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(PlatformKeysyms, TypedCharactersAreNamedAsXNamesTheirKeys) {
    struct Case {
        char32_t typed;
        bool shift;
        const char* name;
    };
    // clang-format off
    const Case cases[] = {
        // typed  Shift   name
        {U'f',    false,  "f"},
        {U'F',    true,   "shift+f"},
        {U'F',    false,  "f"},            // Caps Lock: still the f key
        {U'f',    true,   "shift+f"},      // Caps Lock with Shift
        {U'7',    false,  "7"},
        {U'%',    true,   "percent"},
        {U'+',    true,   "plus"},
        {U'\\',   false,  "backslash"},
        {U'^',    true,   "asciicircum"},
        {U'_',    true,   "underscore"},
        {U'é',    false,  ""},             // no name of ours: presses nothing
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(KeysymNameOfTyped(c.typed, c.shift), c.name) << static_cast<int>(c.typed);
}

TEST(PlatformKeysyms, NamesLeadBackToTheirCharacters) {
    for (char32_t c = U' '; c <= U'~'; ++c) {
        const std::string name = KeysymNameOfCharacter(c);
        ASSERT_FALSE(name.empty()) << static_cast<int>(c);
        EXPECT_EQ(CharacterOfKeysymName(name), c) << name;
    }
    EXPECT_EQ(CharacterOfKeysymName("Return"), 0u);
    EXPECT_EQ(CharacterOfKeysymName(""), 0u);
}

}  // namespace
