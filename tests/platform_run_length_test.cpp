// The run-length coding of the browser's larger scales: what is coded comes back byte for
// byte, runs shrink, and a damaged coding is refused rather than read past its end.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/run_length.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> coded = RunLengthEncode(bytes.data(), bytes.size());
    std::vector<uint8_t> decoded;
    EXPECT_TRUE(RunLengthDecode(coded.data(), coded.size(), bytes.size(), decoded));
    return decoded;
}

TEST(RunLength, GivesBackWhatItCoded) {
    std::vector<uint8_t> mixed;
    for (int k = 0; k < 1000; ++k) mixed.push_back(k % 7 == 0 ? 9 : static_cast<uint8_t>(k));
    const std::vector<std::vector<uint8_t>> cases = {
        {},                             // nothing
        Bytes("a"),                     // one byte
        Bytes("aab"),                   // a pair: no run
        Bytes("abccc"),                 // a literal, then a run of three
        std::vector<uint8_t>(128, 7),   // the longest run
        std::vector<uint8_t>(129, 7),   // one past it
        std::vector<uint8_t>(1000, 0),  // many runs
        mixed,                          // literals longer than 128
    };
    for (const std::vector<uint8_t>& bytes : cases) EXPECT_EQ(RoundTrip(bytes), bytes);
}

TEST(RunLength, ShrinksRuns) {
    const std::vector<uint8_t> picture(100000, 42);
    EXPECT_LT(RunLengthEncode(picture.data(), picture.size()).size(), 2000u);
}

TEST(RunLength, RefusesADamagedCoding) {
    std::vector<uint8_t> out;
    struct Case {
        std::vector<uint8_t> coded;
        size_t limit;
        bool read;
    };
    const Case cases[] = {
        {{3, 'a', 'b'}, 100, false},     // a literal of four ends after two
        {{0xFE}, 100, false},            // a run without its byte
        {{0x81, 'x'}, 128, true},        // a run of 128 fits 128 bytes ...
        {{0x81, 'x'}, 127, false},       // ... but not 127
        {{2, 'a', 'b', 'c'}, 2, false},  // nor a literal of three in two
        {{0x80, 0, 'z'}, 1, true},       // 128 is skipped
    };
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(
            RunLengthDecode(cases[k].coded.data(), cases[k].coded.size(), cases[k].limit, out),
            cases[k].read)
            << "case " << k;
}

}  // namespace
