// The keyboard map: every face key has a keyboard key, every keyboard key presses one face key,
// and the listing scripts read is the batch token, a tab, then the keys.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dispatch/keyboard.h"
#include "engine/key_names.h"
#include "presentation/keymap.h"

namespace {

// Checks the map in both directions: each name listed for a face key must look up to that same
// index, and an index with an empty token must have no names.
TEST(KeymapTest, EveryFaceKeyHasKeysThatPressIt) {
    // Shared by all face keys, so a name listed under two of them fails at the second insert.
    std::set<std::string> seen;
    for (int index = 0; index < KEY_COUNT; ++index) {
        const std::string keys(KeyboardKeysOf(index));
        if (KeyToken(index).empty()) {
            EXPECT_TRUE(keys.empty()) << index;
            continue;
        }
        ASSERT_FALSE(keys.empty()) << KeyToken(index);
        size_t start = 0;
        while (start <= keys.size()) {
            const size_t comma = keys.find(',', start);
            // For "r,F5" the first pass takes "r" and moves start to 2; the second finds no comma,
            // and the huge length is cut at the end of the string, giving "F5".
            const std::string one = keys.substr(start, comma - start);
            EXPECT_TRUE(seen.insert(one).second) << one << " is bound twice";
            EXPECT_EQ(KeyIndexFromKeyboard(one), index) << one;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

// Case matters for a single letter: "f" is the prefix key, while "F" and "shift+f" both give FV.
TEST(KeymapTest, ShiftAndCapitalsAndUnknownKeys) {
    const struct {
        const char* key;
        const char* token;  // nullptr: presses no key
    } cases[] = {
        {"v", "PV"},         {"F", "FV"},         {"shift+f", "FV"},      {"Shift+F", "FV"},
        {"f", "f"},          {"S", "S+"},         {"shift+percent", "%"}, {"KP_Add", "+"},
        {"F5", "R/S"},       {"Return", "ENTER"}, {"q", nullptr},         {"", nullptr},
        {"shift+", nullptr}, {"ctrl+c", nullptr}, {"F13", nullptr},
    };
    for (const auto& c : cases) {
        const int index = KeyIndexFromKeyboard(c.key);
        if (c.token)
            EXPECT_EQ(KeyToken(index), c.token) << c.key;
        else
            EXPECT_EQ(index, -1) << c.key;
    }
}

TEST(KeymapTest, ListingHasOneLinePerFaceKey) {
    const std::string listing = KeyboardMapListing();
    EXPECT_NE(listing.find("PV\tv\n"), std::string::npos);
    EXPECT_NE(listing.find("R/S\tr,F5\n"), std::string::npos);
    int lines = 0;
    // Counts newlines, so the last line must end with one too.
    for (char c : listing) lines += c == '\n';
    EXPECT_EQ(lines, 39);
}

}  // namespace

// The user's guide lists the whole map: a row for each face key with its keyboard keys as the
// program names them.
TEST(KeyboardMapGuide, TheGuideListsEveryKeyboardKey) {
    // If the guide can't be opened, the text stays empty and the first row lookup fails.
    std::ifstream in(std::string(VELLORAN_TEST_DATA) + "/../../resources/Velloran.htm");
    std::stringstream text;
    text << in.rdbuf();
    const std::string guide = text.str();
    std::istringstream listing(KeyboardMapListing());
    std::string line;
    int rows = 0;
    while (std::getline(listing, line)) {
        const std::string token = line.substr(0, line.find('\t'));
        const std::string keys = line.substr(line.find('\t') + 1);
        std::string escaped;
        // The guide is HTML, so a token such as x<>y is searched as x&lt;&gt;y.
        for (char c : token) escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        const size_t row = guide.find("<tr data-token=\"" + escaped + "\">");
        // Must stop here, since substr below throws when row is npos.
        ASSERT_NE(row, std::string::npos) << "no row for " << token;
        const size_t end = guide.find("</tr>", row);
        // The search stays inside this row, and the enclosing tags make the whole key list match,
        // not part of it.
        EXPECT_NE(guide.substr(row, end - row).find("<code>" + keys + "</code>"), std::string::npos)
            << token << " should list " << keys;
        ++rows;
    }
    // Without this count an empty listing would pass, as the loop would never run.
    EXPECT_EQ(rows, 39);
}
