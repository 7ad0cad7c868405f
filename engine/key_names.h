// Names of the keys as scripts write them: the batch mode's key tokens.
#pragma once

#include <string>

// The KEY_TABLE index of a key token ("PV", "ENTER", "R/S", "÷", ...), or -1.
int KeyIndexFromToken(const std::string& token);
// The token that names a key index.
std::string KeyToken(int index);
