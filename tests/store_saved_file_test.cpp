// The one save every written file goes through: links followed as the kernel follows them and
// only when they are the user's own, a private mode whatever the umask, nothing replaced that is
// not a regular file, and the window's kept scale written the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/calc_state.h"
#include "face/window.h"
#include "program/program_memory.h"
#include "store/saved_file.h"
#include "store/state_file.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534;  // nobody

const Bytes NEW_BYTES = {'n', 'e', 'w'};
const Bytes OLD_BYTES = {'o', 'l', 'd', '!'};

// Sets the process's umask for the life of one test.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(umask(mask)) {}
    ~Umask() { umask(old_); }

private:
    mode_t old_;
};

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

using SavedFile = StateDirTest;

// A chain of `links` links, dir/link1 -> dir/link2 -> ... -> dir/file: the save follows it when
// the kernel does (it follows 40) and otherwise replaces nothing, not even the last link.
TEST_F(SavedFile, LinkChainsAreFollowedAsTheKernelFollowsThem) {
    for (int links : {1, 2, 39, 40, 41, 45}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        const std::string sub = dir + "/chain" + std::to_string(links);
        fs::create_directory(sub);
        const std::string file = sub + "/file";
        WriteBytes(file, OLD_BYTES);
        for (int k = 1; k <= links; ++k) {
            const std::string next = k == links ? "file" : "link" + std::to_string(k + 1);
            ASSERT_EQ(symlink(next.c_str(), (sub + "/link" + std::to_string(k)).c_str()), 0);
        }
        const std::string first = sub + "/link1";
        struct stat st;
        const bool kernelFollows = stat(first.c_str(), &st) == 0;
        EXPECT_EQ(kernelFollows, links <= 40);

        errno = 0;
        EXPECT_EQ(SaveFile(first, NEW_BYTES), kernelFollows);
        if (!kernelFollows) {
            EXPECT_EQ(errno, ELOOP);
        }
        EXPECT_EQ(ReadBytes(file), kernelFollows ? NEW_BYTES : OLD_BYTES);
        for (int k = 1; k <= links; ++k)
            EXPECT_TRUE(fs::is_symlink(sub + "/link" + std::to_string(k))) << k;
    }
}

// The state file behind too long a chain is left alone, with the kernel's reason.
TEST_F(SavedFile, AStateFileBehindTooManyLinksIsNotReplaced) {
    const std::string target = dir + "/real";
    WriteBytes(target, OLD_BYTES);
    std::string next = "real";
    for (int k = 41; k >= 1; --k) {
        const std::string link = dir + "/l" + std::to_string(k);
        ASSERT_EQ(symlink(next.c_str(), link.c_str()), 0);
        next = "l" + std::to_string(k);
    }
    ClearProgram();
    SetStateFilePath(dir + "/l1");
    LoadState();
    calc.X = 3;
    EXPECT_FALSE(WriteStateFile());
    EXPECT_NE(StateSaveProblem().find("Too many levels of symbolic links"), std::string::npos)
        << StateSaveProblem();
    EXPECT_TRUE(fs::is_symlink(dir + "/l41"));
    EXPECT_EQ(ReadBytes(target), OLD_BYTES);
    ClearProgram();
}

// What a save may replace: a regular file, or a missing name; new files are private whatever
// the umask, a file the user made keeps the mode the user gave it.
TEST_F(SavedFile, OnlyRegularFilesAreReplacedAndNewOnesArePrivate) {
    Umask open(0);
    const std::string fifo = dir + "/fifo", sub = dir + "/sub", kept = dir + "/kept";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    WriteBytes(kept, OLD_BYTES);
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    struct Case {
        std::string path;
        bool saved;
        int error;
        mode_t mode;
    };
    const Case cases[] = {
        {dir + "/new", true, 0, 0600},
        {kept, true, 0, 0640},
        {fifo, false, EINVAL, 0600},
        {sub, false, EISDIR, 0},
        {dir + "/missing/file", false, ENOENT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_EQ(SaveFile(c.path, NEW_BYTES), c.saved);
        if (c.saved) {
            EXPECT_EQ(ReadBytes(c.path), NEW_BYTES);
        } else {
            EXPECT_EQ(errno, c.error);
        }
        if (c.mode) {
            EXPECT_EQ(ModeOf(c.path), c.mode);
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(sub));
    // No temporary file stays behind a save, done or refused.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(SAVE_TEMPORARY_PREFIX, 0), 0u)
            << entry.path();
}

// The window's kept scale: someone's link at the name the old writer used for its temporary file
// is not followed, the file is private under any umask, and another user's link at the file
// itself is refused.
TEST_F(SavedFile, TheWindowScaleIsSavedLikeTheState) {
    Umask open(0);
    SetStateFilePath(path);
    const std::string victim = dir + "/victim", settings = path + ".window";
    WriteBytes(victim, OLD_BYTES);
    ASSERT_EQ(symlink(victim.c_str(), (settings + ".new").c_str()), 0);
    SaveWindowScale(2);
    EXPECT_EQ(ReadBytes(victim), OLD_BYTES);
    EXPECT_EQ(ReadBytes(settings), (Bytes{'s', 'c', 'a', 'l', 'e', ' ', '2', '\n'}));
    EXPECT_EQ(ModeOf(settings), 0600);
    EXPECT_EQ(SavedWindowScale(), 2);

    if (geteuid() != 0) return;  // a link of another user needs root to make
    fs::remove(settings);
    ASSERT_EQ(symlink(victim.c_str(), settings.c_str()), 0);
    ASSERT_EQ(lchown(settings.c_str(), OTHER_USER, OTHER_USER), 0);
    SaveWindowScale(3);
    EXPECT_EQ(ReadBytes(victim), OLD_BYTES);
    EXPECT_TRUE(fs::is_symlink(settings));
}

}  // namespace
