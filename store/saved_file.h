// The one way the calculator writes a file (the state, the window's settings, the tape): whole
// or not at all, never through someone else's link, private to the user.
//
// A save writes the bytes to a new temporary file in the target's directory, made with
// mkostemp under a name no user file has (".velloran-save-" and six letters or digits; mode
// 0600, or the old file's mode when one is replaced), flushes it to the disk and renames it
// over the target, so that the target holds either the old or the whole new content. The
// directory is flushed after the rename. A temporary file that a killed save left behind is
// removed by a later save in the same directory once it has not changed for a minute; nothing
// else is ever removed.
//
// Symbolic links at the target are followed as the kernel follows them, at most 40, and only
// when they belong to the user running the calculator: another user's link (planted in a
// shared directory, say) is refused, and so is a longer chain; the save then replaces nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The prefix of the temporary files of a save: a hidden name no file of the user's is given.
constexpr std::string_view SAVE_TEMPORARY_PREFIX = ".velloran-save-";

// The directory part of a path ("." for a bare name, "/" for a file in the root).
std::string DirectoryOf(const std::string& path);

// How a path's links resolve: the file they lead to, or why they are not followed.
struct ResolvedTarget {
    std::string path;           // the file the save writes and the load reads
    std::string refused;        // a link of another user on the way ("" when none)
    bool tooManyLinks = false;  // more than 40 links: the kernel refuses them too (ELOOP)
};
ResolvedTarget ResolveOwnLinks(const std::string& path);

// Saves bytes as the file at path, as above; true when the whole new file is in place. On
// false the old file is as it was and errno tells why (EPERM for a refused link, ELOOP for
// too many links, EISDIR or EINVAL for a target that is not a regular file). makeDirectory
// makes the missing directories of the resolved target first (mode 0700).
bool SaveFile(const std::string& path, const void* bytes, size_t size, bool makeDirectory = false);
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes,
              bool makeDirectory = false);

// Test seam: a writer that can store only this many bytes of each new file, as on a full
// disk; -1 (the default) is no limit.
void SetSaveWriteLimit(long bytes);
