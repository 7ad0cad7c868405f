// The conversion of the calculator's UTF-16 texts to and from UTF-8 (the desktop's clipboard,
// the fonts, the batch mode's output). Pure functions, and all the engine needs of the platform.
#include "platform/utf.h"

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The caller must already have ruled out surrogates and values above 0x10FFFF, since nothing is
// checked here. U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its
// lower ten, 0x200, give 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement. Only the unpaired unit is replaced; the one after it
        // is examined afresh.
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = REPLACEMENT;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Each trailing byte carries six bits, the lead byte what is left above them: U+20AC
            // becomes E2 82 AC.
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
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t at = 0;
    while (at < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        // Zero marks a byte that cannot lead: a continuation byte (0x80 to 0xBF) or 0xF8 and
        // above.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0) {
            out += static_cast<char16_t>(REPLACEMENT);
            ++at;
            continue;
        }
        // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        int taken = 1;
        // Stops before the first byte that is no continuation, so that byte is decoded next as a
        // lead of its own.
        while (taken < length && at + taken < text.size() &&
               (static_cast<unsigned char>(text[at + taken]) & 0xC0) == 0x80)
            c = (c << 6) | (static_cast<unsigned char>(text[at + taken++]) & 0x3F);
        // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it
        // is refused as overlong.
        static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (taken < length || c < SMALLEST[length] || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(REPLACEMENT);
        } else {
            AppendUtf16(out, c);
        }
        // At least 1, so the loop moves on even after a broken sequence.
        at += taken;
    }
    return out;
}

namespace {

// Length in bytes of the UTF-8 character at the start of text that may be shown as it is, or 0.
size_t ShowableUtf8(std::string_view text) {
    // The text must not be empty, as its first byte is read unchecked.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || text.size() < length) return 0;
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // The caller then writes the bytes singly: C2 85 shows as \xc2\x85.
    if (code <= 0x9F) return 0;  // the C1 controls
    return length;
}

}  // namespace

std::string EscapedText(std::string_view text, size_t limit) {
    std::string shown;
    size_t at = 0;
    while (at < text.size() && at < limit) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            // Doubling the backslash keeps a literal \x41 in the text distinct from an escaped
            // byte.
            if (c == '\\' || c == '\'') shown += '\\';
            shown += static_cast<char>(c);
            ++at;
            continue;
        }
        if (size_t length = c >= 0x80 ? ShowableUtf8(text.substr(at)) : 0) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        const char digits[] = "0123456789abcdef";
        shown += "\\x";
        shown += digits[c >> 4];
        shown += digits[c & 0xF];
        ++at;
    }
    // The position counts bytes of the input, not of the longer escaped output, so the dots appear
    // only when input is left over.
    if (at < text.size()) shown += "...";
    return shown;
}
