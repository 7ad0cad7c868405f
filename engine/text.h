// Helpers for the calculator's fixed-size UTF-16 texts.
#pragma once

#include <cstddef>
#include <string>

#include "platform/utf.h"  // Utf16ToUtf8, Utf8ToUtf16

// Copies src into dst of capacity size, always terminated, padded with zeros.
void CopyText(char16_t* dst, size_t size, const char16_t* src);
void CopyAscii(char16_t* dst, size_t size, const char* src);
size_t TextLength(const char16_t* text, size_t size);
