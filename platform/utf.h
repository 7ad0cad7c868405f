// Conversion of the calculator's UTF-16 texts to and from UTF-8 (the desktop's clipboard, the
// batch mode's output), and texts from outside made safe to show in a message. Pure functions:
// no window system behind them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// A byte that starts no valid sequence, a sequence cut short, an overlong form, a surrogate or
// a value beyond U+10FFFF each give one U+FFFD, and decoding goes on after it.
std::u16string Utf8ToUtf16(const std::string& text);

// The text with every byte that could disturb a terminal or hide from a reader written as \xNN
// (controls, DEL, bytes that are no UTF-8, the C1 controls), the backslash as \\ and the quote
// as \'; at most limit bytes of the text are shown, "..." standing for the rest.
std::string EscapedText(std::string_view text, size_t limit = 64);
