// The calculator's texts are fixed-size, zero-padded UTF-16 buffers (labels, messages, the
// display line). These helpers copy into them safely; the UTF-8 conversions are the
// platform's.
#include "engine/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <version>

void CopyText(char16_t* dst, size_t size, const char16_t* src) {
    if (size == 0) return;
    size_t n = 0;
    if (src)
        for (; n + 1 < size && src[n]; ++n) dst[n] = src[n];
    for (; n < size; ++n) dst[n] = 0;
}

void CopyAscii(char16_t* dst, size_t size, const char* src) {
    if (size == 0) return;
    size_t n = 0;
    if (src)
        for (; n + 1 < size && src[n]; ++n) dst[n] = static_cast<unsigned char>(src[n]);
    for (; n < size; ++n) dst[n] = 0;
}

size_t TextLength(const char16_t* text, size_t size) {
    size_t n = 0;
    while (n < size && text[n]) ++n;
    return n;
}

std::u16string TextOf(const char16_t* text, size_t size) {
    return std::u16string(text, TextLength(text, size));
}

// The C++ library of the web build has no floating-point charconv; there the C library's
// printf and strtod serve, which no locale can change because that library has only "C".
#if defined(__cpp_lib_to_chars)

double ReadNumber(const char* text) {
    double value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

namespace {
void PrintFormatted(double v, std::chars_format format, int digits, char* text, size_t size) {
    if (size == 0) return;
    auto [end, error] = std::to_chars(text, text + size - 1, v, format, digits);
    *(error == std::errc() ? end : text) = 0;
}
}  // namespace

void PrintScientific(double v, int digits, char* text, size_t size) {
    PrintFormatted(v, std::chars_format::scientific, digits, text, size);
}

// A whole number below 2^53 prints as its digits and zeros after the point: that text at once
// (the display prints most results so), anything else through to_chars.
void PrintFixed(double v, int decimals, char* text, size_t size) {
    constexpr double EXACT_WHOLE = 9007199254740992.0;  // 2^53
    if (!std::signbit(v) && v < EXACT_WHOLE && v == std::trunc(v) && decimals >= 0 &&
        size > static_cast<size_t>(decimals) + 18) {
        auto [end, error] = std::to_chars(text, text + 17, static_cast<int64_t>(v));
        if (error == std::errc()) {
            if (decimals > 0) {
                *end++ = '.';
                for (int k = 0; k < decimals; ++k) *end++ = '0';
            }
            *end = 0;
            return;
        }
    }
    PrintFormatted(v, std::chars_format::fixed, decimals, text, size);
}

void PrintGeneral(double v, int digits, char* text, size_t size) {
    PrintFormatted(v, std::chars_format::general, digits, text, size);
    for (char* c = text; size && *c; ++c)
        if (*c == 'e') *c = 'E';
}

#else

double ReadNumber(const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    return end == text ? 0 : value;
}

void PrintScientific(double v, int digits, char* text, size_t size) {
    if (size) std::snprintf(text, size, "%.*e", digits, v);
}

void PrintFixed(double v, int decimals, char* text, size_t size) {
    if (size) std::snprintf(text, size, "%.*f", decimals, v);
}

void PrintGeneral(double v, int digits, char* text, size_t size) {
    if (size) std::snprintf(text, size, "%.*G", digits, v);
}

#endif

int ReadInteger(const char* text) {
    int value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    (void)end;
    return error == std::errc() ? value : 0;
}
