// The fixed-size UTF-16 texts and their conversion: copies stay terminated and padded, and
// malformed UTF-8 becomes U+FFFD without losing the text around it.
#include <gtest/gtest.h>

#include <string>

#include "engine/text.h"

namespace {

TEST(Text, CopiesStayTerminatedAndPadded) {
    char16_t buffer[6];
    for (char16_t& c : buffer) c = u'#';
    CopyText(buffer, 6, u"ENTER key");
    EXPECT_EQ(std::u16string(buffer), u"ENTER");
    CopyText(buffer, 6, u"f");
    EXPECT_EQ(TextLength(buffer, 6), 1u);
    for (int k = 1; k < 6; ++k) EXPECT_EQ(buffer[k], 0);
    CopyAscii(buffer, 6, "12.345678");
    EXPECT_EQ(std::u16string(buffer), u"12.34");
    CopyText(buffer, 6, nullptr);
    EXPECT_EQ(TextLength(buffer, 6), 0u);
}

TEST(Text, Utf8RoundTrip) {
    const std::string labels =
        "\u00f7 \u00d7 \u2212 \u03a3+ \u0394% R\u2193 \u2190 \u221ax \U0001F600";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(labels)), labels);
    EXPECT_EQ(Utf8ToUtf16("\u2212"), u"\u2212");
}

TEST(Text, MalformedUtf8BecomesReplacement) {
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
              u"a\ufffdb");
    EXPECT_EQ(Utf8ToUtf16("a\xe2\x88"), u"a\ufffd");  // cut short at the end
    EXPECT_EQ(Utf8ToUtf16("\xe2\x88"
                          "x"),
              u"\ufffdx");                                                 // cut short before x
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\ufffd");                         // overlong
    EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), u"\ufffd");                     // a surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xd800')), "\xef\xbf\xbd");  // lone surrogate
}

// Ten significant digits the way a copied X reads, the same whatever the locale.
TEST(Text, GeneralFormKeepsTenDigitsAndTheShorterForm) {
    struct Case {
        double value;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0.6666666667,    "0.6666666667"},
        {-0.5,            "-0.5"},
        {123456789.5,     "123456789.5"},
        {1e10,            "1E+10"},
        {1.23456789e10,   "1.23456789E+10"},
        {1e-5,            "1E-05"},
        {0.0001,          "0.0001"},
        {-9.999999999e99, "-9.999999999E+99"},
        {9.99999999e-100, "9.99999999E-100"},
        {0,               "0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        char text[32];
        PrintGeneral(c.value, 10, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
