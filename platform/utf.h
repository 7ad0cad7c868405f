// Conversion of the calculator's UTF-16 texts to and from UTF-8 (the desktop's clipboard, the
// batch mode's output). Pure functions: no window system behind them.
#pragma once

#include <string>

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// A byte that starts no valid sequence, a sequence cut short, an overlong form, a surrogate or
// a value beyond U+10FFFF each give one U+FFFD, and decoding goes on after it.
std::u16string Utf8ToUtf16(const std::string& text);
