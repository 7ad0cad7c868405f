// The calculator's texts are fixed-size, zero-padded UTF-16 buffers (labels, messages, the
// display line). These helpers copy into them safely and convert to and from UTF-8 for the
// batch mode and the tests.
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

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr uint32_t REPLACEMENT = 0xFFFD;

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        uint32_t c = text[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
            text[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = REPLACEMENT;  // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t k = 0;
    while (k < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[k]);
        uint32_t c = 0;
        size_t extra = 0;
        uint32_t least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, least = 0x10000;
        } else {
            out += static_cast<char16_t>(REPLACEMENT);
            ++k;
            continue;
        }
        size_t used = 1;
        bool valid = true;
        for (; used <= extra; ++used) {
            if (k + used >= text.size()) {
                valid = false;
                break;
            }
            unsigned char t = static_cast<unsigned char>(text[k + used]);
            if ((t & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        if (!valid || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(REPLACEMENT);
            k += used;  // skip the lead byte and the continuation bytes examined
            continue;
        }
        k += used;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}
