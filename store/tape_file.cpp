// The tape's file: read whole with its checks, written through the atomic save.
#include "store/tape_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/utf.h"
#include "store/saved_file.h"
#include "store/state_file.h"

namespace {

// The largest file a tape of the most lines can be, and a little more.
constexpr size_t MaxTapeBytes(size_t maxLines) { return 64 + (maxLines + 1) * (MAX_TAPE_LINE + 1); }

// UTF-8 text without control characters.
bool IsTextLine(const std::string& line) {
    if (line.size() > MAX_TAPE_LINE) return false;
    for (size_t k = 0; k < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[k]);
        if (c < 0x20 || c == 0x7F) return false;
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x85 matches no row and gets 0.
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        // Leads 0xC0 and 0xC1 could only begin overlong forms of ASCII. The last test keeps the
        // loop below from reading past a character cut off at the line's end.
        if (length == 0 || (length > 1 && c < 0xC2) || k + length > line.size()) return false;
        for (size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(line[k + j]) & 0xC0) != 0x80) return false;
        k += length;
    }
    return true;
}

// Renames a tape file that does not read out of the way, to the first free FILE.bad name.
void SetAside(const std::string& path) {
    for (int k = 0; k <= 9; ++k) {
        std::string name = path + ".bad";
        if (k) name += '.' + std::to_string(k);
        struct stat st;
        // lstat also counts a dangling link as a taken name. The last name, .bad.9, is used
        // without looking, so the rename replaces an older file there.
        if (k < 9 && lstat(name.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), name.c_str()) == 0)
            std::fprintf(stderr, "velloran: the tape %s did not read; it is kept as %s\n",
                         EscapedText(path, 4096).c_str(), EscapedText(name, 4096).c_str());
        else
            std::fprintf(stderr, "velloran: the tape %s did not read and is left as it is: %s\n",
                         EscapedText(path, 4096).c_str(), std::strerror(errno));
        return;
    }
}

}  // namespace

std::string TapeFilePath() {
    const std::string state = StateFilePath();
    // An empty state path must stay empty, or the tape would land in a file named just ".tape" in
    // the working directory.
    return state.empty() ? "" : state + ".tape";
}

std::vector<std::string> ReadTapeFile(size_t maxLines) {
    const std::string named = TapeFilePath();
    if (named.empty()) return {};
    const ResolvedTarget target = ResolveOwnLinks(named);
    if (!target.refused.empty() || target.tooManyLinks) return {};
    const std::string& path = target.path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Should a FIFO take the file's place after the stat, O_NONBLOCK keeps the open from waiting
    // for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::string bytes;
    const size_t limit = MaxTapeBytes(maxLines);
    char block[65536];
    bool failed = false;
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        bytes.append(block, static_cast<size_t>(got));
        // Reading ends at most one block past the limit; the size check below then refuses the
        // file.
        if (bytes.size() > limit) break;
    }
    close(fd);
    // A read error says nothing about the content, so the file stays under its own name.
    if (failed) return {};

    std::vector<std::string> lines;
    bool good = bytes.size() <= limit;
    size_t at = 0;
    bool header = true;
    while (good && at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without its line feed still counts; at then passes the size and ends the
        // loop.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (header) {
            good = line == TAPE_FILE_HEADER;
            header = false;
            continue;
        }
        good = IsTextLine(line);
        if (good) lines.push_back(std::move(line));
    }
    // header is still true only for an empty file, which is therefore set aside too.
    if (!good || header) {
        SetAside(path);
        return {};
    }
    // The byte limit allows for lines of full length, so short ones can exceed the count: of 120
    // lines with maxLines 100, the first 20 go.
    if (lines.size() > maxLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(maxLines));
    return lines;
}

bool WriteTapeFile(const std::vector<std::string>& lines) {
    const std::string path = TapeFilePath();
    // Lines are not checked here; one longer than MAX_TAPE_LINE makes the next ReadTapeFile set
    // the whole file aside.
    if (path.empty() || !StateSavesPossible()) return false;
    std::string text = std::string(TAPE_FILE_HEADER) + "\n";
    for (const std::string& line : lines) text += line + "\n";
    return SaveFile(path, text.data(), text.size());
}

std::string TapeTextFilePath() {
    const std::string tape = TapeFilePath();
    return tape.empty() ? "" : tape + ".txt";
}

bool WriteTapeTextFile(const std::string& text) {
    const std::string path = TapeTextFilePath();
    if (path.empty()) {
        // No system call has failed at this point, so errno is set by hand for the caller to
        // report.
        errno = ENOENT;
        return false;
    }
    return SaveFile(path, text.data(), text.size());
}
