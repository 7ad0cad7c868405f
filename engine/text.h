// Helpers for the calculator's fixed-size UTF-16 texts.
#pragma once

#include <cstddef>
#include <string>

// Copies src into dst of capacity size, always terminated, padded with zeros.
void CopyText(char16_t* dst, size_t size, const char16_t* src);
void CopyAscii(char16_t* dst, size_t size, const char* src);
size_t TextLength(const char16_t* text, size_t size);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);  // invalid bytes become U+FFFD
