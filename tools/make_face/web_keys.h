// The keys as the browser's page prints them on its buttons, from the key facts: the page lays
// out the keys itself (in HTML, for its screen and for screen readers) and takes every label,
// tone and spoken name from this file, which tools/web.sh puts into its script.
#pragma once

#include <string>

// The key facts of the page as JSON: {"keys": [...], "brackets": [...]}. keys holds, in key table
// order, for every key {"token", "tone" ("light", "dark", "f", "g"), "print" ("word", "sign",
// "letter", "prefix", "tall"), "label", "f", "g", "spoken", "spokenF", "spokenG"}, and null for
// the lower half of ENTER; brackets holds {"text", "keys"}, the keys under it from left to right.
std::string WebKeysJson();
