// Helpers for the calculator's fixed-size UTF-16 texts.
#pragma once

#include <cstddef>
#include <string>

#include "platform/utf.h"  // Utf16ToUtf8, Utf8ToUtf16

// Copies src into dst of capacity size, always terminated, padded with zeros.
void CopyText(char16_t* dst, size_t size, const char16_t* src);
void CopyAscii(char16_t* dst, size_t size, const char* src);
size_t TextLength(const char16_t* text, size_t size);
// The text of a fixed-size, zero-padded buffer, up to its terminator.
std::u16string TextOf(const char16_t* text, size_t size);

// Numbers in ASCII, written and read the same in every locale: "." is always the point.
// ReadNumber reads the longest number at the start of text as strtod does (without leading
// blanks or "+"), and 0 when there is none; ReadInteger does the same for a whole number.
double ReadNumber(const char* text);
int ReadInteger(const char* text);
// v with `digits` digits after the point in the form d.ddde+XX, as printf's "%.*e" gives it.
void PrintScientific(double v, int digits, char* text, size_t size);
// v with `decimals` digits after the point, as printf's "%.*f" gives it.
void PrintFixed(double v, int decimals, char* text, size_t size);
// v with `digits` significant digits, as printf's "%.*G" gives it: fixed or with an exponent
// (E+XX), whichever is shorter, without trailing zeros.
void PrintGeneral(double v, int digits, char* text, size_t size);
