// The X names of the keys that type a character: the desktop window reports a typed character
// by this name, and the faces show a key's name as the character it types.
#include <iterator>

#include "platform/platform.h"

namespace {

// Maps characters to key names and back through one table that is searched from the top, with
// letters and digits answered before the search. KeysymNameOfTyped builds on this: it names
// letters itself from the key and the Shift, and passes other characters to KeysymNameOfCharacter.
// The table is constant and no call keeps state, so calls may come in any order and from several
// threads.
struct CharacterName {
    char32_t character;
    const char* name;
};

// Letters and digits are named by themselves and are not listed.
// clang-format off
const CharacterName CHARACTER_NAMES[] = {
    // character  X keysym name    row
    {U' ',        "space"},        // 0
    {U'!',        "exclam"},       // 1
    {U'"',        "quotedbl"},     // 2
    {U'#',        "numbersign"},   // 3
    {U'$',        "dollar"},       // 4
    {U'%',        "percent"},      // 5
    {U'&',        "ampersand"},    // 6
    {U'\'',       "apostrophe"},   // 7
    {U'(',        "parenleft"},    // 8
    {U')',        "parenright"},   // 9
    {U'*',        "asterisk"},     // 10
    {U'+',        "plus"},         // 11
    {U',',        "comma"},        // 12
    {U'-',        "minus"},        // 13
    {U'.',        "period"},       // 14
    {U'/',        "slash"},        // 15
    {U':',        "colon"},        // 16
    {U';',        "semicolon"},    // 17
    {U'<',        "less"},         // 18
    {U'=',        "equal"},        // 19
    {U'>',        "greater"},      // 20
    {U'?',        "question"},     // 21
    {U'@',        "at"},           // 22
    {U'[',        "bracketleft"},  // 23
    {U'\\',       "backslash"},    // 24
    {U']',        "bracketright"}, // 25
    {U'^',        "asciicircum"},  // 26
    {U'_',        "underscore"},   // 27
    {U'`',        "grave"},        // 28
    {U'{',        "braceleft"},    // 29
    {U'|',        "bar"},          // 30
    {U'}',        "braceright"},   // 31
    {U'~',        "asciitilde"},   // 32
};
// clang-format on
static_assert(std::size(CHARACTER_NAMES) == 33);

// ASCII only, so the cast to char in KeysymNameOfCharacter loses nothing. An accented letter fails
// here, has no row in the table and ends with an empty name.
bool IsLetterOrDigit(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::string KeysymNameOfCharacter(char32_t character) {
    if (IsLetterOrDigit(character)) return std::string(1, static_cast<char>(character));
    for (const CharacterName& row : CHARACTER_NAMES)
        if (row.character == character) return row.name;
    return {};
}

char32_t CharacterOfKeysymName(std::string_view name) {
    // A single character that is neither letter nor digit goes on to the table, which holds names
    // only: "7" gives '7', but "%" gives 0, since that row is called "percent".
    if (name.size() == 1 && IsLetterOrDigit(static_cast<unsigned char>(name[0])))
        return static_cast<unsigned char>(name[0]);
    for (const CharacterName& row : CHARACTER_NAMES)
        if (name == row.name) return row.character;
    return 0;
}

std::string KeysymNameOfTyped(char32_t character, bool shift) {
    const bool lower = character >= U'a' && character <= U'z';
    const bool upper = character >= U'A' && character <= U'Z';
    if (!lower && !upper) return KeysymNameOfCharacter(character);
    // With Caps Lock on and no Shift, 'F' arrives: 70 - 65 + 97 is 102, 'f', and the name is "f".
    // With both, 'f' arrives and the name is "shift+f".
    const char letter = static_cast<char>(lower ? character : character - U'A' + U'a');
    return shift ? std::string("shift+") + letter : std::string(1, letter);
}
