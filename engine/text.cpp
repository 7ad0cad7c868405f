// The calculator's texts are fixed-size, zero-padded UTF-16 buffers (labels, messages, the
// display line). These helpers copy into them safely; the UTF-8 conversions are the
// platform's.
#include "engine/text.h"

#include <cstdint>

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
