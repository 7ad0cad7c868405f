// A byte run-length coding (the PackBits scheme) for the pictures and glyphs the browser build
// fetches at the larger scales: a count byte c from 0 to 127 is followed by c + 1 bytes taken
// as they are; a count byte from 129 to 255 by one byte repeated 257 - c times; 128 is skipped.
// Palette pictures have long runs of one index, which this keeps to a fraction of their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> RunLengthEncode(const uint8_t* bytes, size_t size);
// False for a coding that ends inside a run or a literal, or that would decode to more than
// limit bytes; out then holds what was decoded up to there.
bool RunLengthDecode(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out);
