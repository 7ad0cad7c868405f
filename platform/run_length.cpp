// The run-length coding of run_length.h.
#include "platform/run_length.h"

std::vector<uint8_t> RunLengthEncode(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < size) {
        size_t run = 1;
        while (at + run < size && run < 128 && bytes[at + run] == bytes[at]) ++run;
        if (run >= 3) {  // a run of two costs as much as a literal of two
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(bytes[at]);
            at += run;
            continue;
        }
        // A literal up to the next run of three or more, at most 128 bytes.
        size_t end = at;
        while (end < size && end - at < 128) {
            if (end + 2 < size && bytes[end] == bytes[end + 1] && bytes[end] == bytes[end + 2])
                break;
            ++end;
        }
        out.push_back(static_cast<uint8_t>(end - at - 1));
        out.insert(out.end(), bytes + at, bytes + end);
        at = end;
    }
    return out;
}

bool RunLengthDecode(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    size_t at = 0;
    while (at < size) {
        const unsigned count = bytes[at++];
        if (count == 128) continue;
        if (count < 128) {
            const size_t length = count + 1;
            if (size - at < length || limit - out.size() < length) return false;
            out.insert(out.end(), bytes + at, bytes + at + length);
            at += length;
        } else {
            const size_t length = 257 - count;
            if (at >= size || limit - out.size() < length) return false;
            out.insert(out.end(), length, bytes[at++]);
        }
    }
    return true;
}
