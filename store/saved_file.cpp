// The atomic, link-safe, private save of every file the calculator writes, and the clean-up of
// the temporary files that killed saves leave behind.
#include "store/saved_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int MAX_LINKS = 40;            // as many as the kernel follows in one path
constexpr size_t TEMPORARY_LETTERS = 6;  // the XXXXXX that mkostemp fills in
constexpr time_t LEFTOVER_AGE = 60;      // a save still going on is younger than this

long writeLimit = -1;  // test seam: bytes the writer may store

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t chunk = size - done;
        if (writeLimit >= 0) {
            size_t room = done < static_cast<size_t>(writeLimit) ? writeLimit - done : 0;
            if (room == 0) {
                errno = ENOSPC;
                return false;
            }
            if (chunk > room) chunk = room;
        }
        ssize_t put = write(fd, bytes + done, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

void MakeDirectories(const std::string& dir) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        mkdir(dir.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

// A temporary file of a save: the prefix and the six letters or digits of mkostemp, nothing
// more. Nothing but a save makes such a name.
bool IsTemporaryName(std::string_view name) {
    if (name.size() != SAVE_TEMPORARY_PREFIX.size() + TEMPORARY_LETTERS ||
        name.substr(0, SAVE_TEMPORARY_PREFIX.size()) != SAVE_TEMPORARY_PREFIX)
        return false;
    for (char c : name.substr(SAVE_TEMPORARY_PREFIX.size())) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// Removes what killed saves left in dir: temporary files of a save that belong to this user and
// have not changed for a minute (a save still going on in another calculator is younger).
// Links and anything else of that name are left alone.
void RemoveLeftoverTemporaries(const std::string& dir) {
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* listing = fdopendir(dirFd);
    if (!listing) {
        close(dirFd);
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st;
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < LEFTOVER_AGE)
            continue;
        unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(listing);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A link is followed only when it belongs to the user running the calculator, the protection
// the kernel gives links in sticky shared directories: a link that someone else made there must
// not turn a save against a file of ours. A dangling link of ours resolves to the file it names,
// so that the save makes that file and keeps the link.
ResolvedTarget ResolveOwnLinks(const std::string& path) {
    ResolvedTarget target{path, "", false};
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(target.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        if (st.st_uid != geteuid()) {
            target.refused = target.path;
            return target;
        }
        if (hops == MAX_LINKS) {
            target.tooManyLinks = true;
            return target;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(target.path.c_str(), link, sizeof link - 1);
        if (length <= 0) return target;
        std::string next(link, static_cast<size_t>(length));
        target.path = next[0] == '/' ? next : DirectoryOf(target.path) + "/" + next;
    }
}

bool SaveFile(const std::string& path, const void* bytes, size_t size, bool makeDirectory) {
    const ResolvedTarget target = ResolveOwnLinks(path);
    if (!target.refused.empty()) {
        errno = EPERM;
        return false;
    }
    if (target.tooManyLinks) {
        errno = ELOOP;
        return false;
    }
    const std::string& file = target.path;
    const std::string dir = DirectoryOf(file);
    if (makeDirectory) MakeDirectories(dir);

    // The rename replaces a regular file or makes a new one; never a link, a directory or a
    // device, and nothing whose state cannot even be looked at.
    struct stat old;
    const bool hadFile = lstat(file.c_str(), &old) == 0;
    if (!hadFile && errno != ENOENT) return false;
    if (hadFile && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : S_ISLNK(old.st_mode) ? ELOOP : EINVAL;
        return false;
    }
    RemoveLeftoverTemporaries(dir);

    std::string temp = dir + "/" + std::string(SAVE_TEMPORARY_PREFIX) + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(bytes), size);
    if (ok && hadFile) fchmod(fd, old.st_mode & 07777);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        int why = errno;
        unlink(temp.c_str());
        errno = why;
        return false;
    }
    // The rename itself reaches the disk with the directory.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes, bool makeDirectory) {
    return SaveFile(path, bytes.data(), bytes.size(), makeDirectory);
}

void SetSaveWriteLimit(long bytes) { writeLimit = bytes; }
