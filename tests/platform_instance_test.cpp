// The single-instance lock: a second start on a state file asks the first to raise its window;
// the lock belongs to the file whatever its name (spellings, hard links, saves that rename a new
// file into place); it lives only in a private runtime directory and never fails open; its files
// go with their holder, and those of killed calculators at the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534;  // nobody

std::string FreshDirectory(const char* name) {
    std::string directory =
        testing::TempDir() + "/velloran-" + name + "-" + std::to_string(getpid());
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
    return directory;
}

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

size_t CountEnding(const std::vector<std::string>& names, const std::string& suffix) {
    return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

// This process as a calculator: its runtime directory and state file, set up once, since the
// process keeps its lock to the end.
struct ProcessCalculator {
    std::string directory, file;
};
const ProcessCalculator& ThisCalculator() {
    static const ProcessCalculator calculator = [] {
        std::string directory = FreshDirectory("instance");
        setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
        return ProcessCalculator{directory, directory + "/velloran150"};
    }();
    return calculator;
}

TEST(PlatformSingleInstance, SecondStartAsksTheFirstToRaise) {
    const auto& [directory, file] = ThisCalculator();
    std::string message;
    ASSERT_EQ(AcquireSingleInstance(file, message), InstanceClaim::Alone);
    EXPECT_EQ(message, "");
    // this process already is the calculator
    EXPECT_EQ(AcquireSingleInstance(file, message), InstanceClaim::Alone);
    EXPECT_FALSE(SingleInstanceRaiseRequested());

    InstanceLock second;  // a second start: its own open of the same lock file
    EXPECT_EQ(AcquireInstanceLock(directory, file, second), InstanceClaim::RunningAlready);
    EXPECT_TRUE(SingleInstanceRaiseRequested());
    EXPECT_FALSE(SingleInstanceRaiseRequested());  // one request, seen once

    // A script does not ask the window to raise.
    EXPECT_EQ(AcquireInstanceLock(directory, file, second, false), InstanceClaim::RunningAlready);
    EXPECT_FALSE(SingleInstanceRaiseRequested());

    // Another directory is another user's session: no conflict.
    std::string other = FreshDirectory("instance-other");
    InstanceLock elsewhere;
    EXPECT_EQ(AcquireInstanceLock(other, file, elsewhere), InstanceClaim::Alone);
    ReleaseInstanceLock(elsewhere);
}

TEST(PlatformSingleInstance, LockEndsWithItsHolderAndTakesItsFiles) {
    std::string directory = FreshDirectory("instance-release");
    const std::string file = directory + "/state";
    std::ofstream(directory + "/notes") << "the user's";
    InstanceLock first, second, third;
    ASSERT_EQ(AcquireInstanceLock(directory, file, first), InstanceClaim::Alone);
    EXPECT_EQ(CountEnding(Names(directory), ".sock"), 1u);
    EXPECT_EQ(AcquireInstanceLock(directory, file, second), InstanceClaim::RunningAlready);
    EXPECT_TRUE(InstanceRaiseRequested(first));
    ReleaseInstanceLock(first);  // the first calculator ended
    EXPECT_EQ(Names(directory), (std::vector<std::string>{"notes"}));
    EXPECT_EQ(AcquireInstanceLock(directory, file, third), InstanceClaim::Alone);
    EXPECT_FALSE(InstanceRaiseRequested(third));  // its own socket, fresh
    InstanceLock fourth;
    EXPECT_EQ(AcquireInstanceLock(directory, file, fourth), InstanceClaim::RunningAlready);
    EXPECT_TRUE(InstanceRaiseRequested(third));
    ReleaseInstanceLock(third);
    EXPECT_EQ(Names(directory), (std::vector<std::string>{"notes"}));
}

// The lock belongs to the file, not to the spelling of its name: a relative name, one through
// "..", one through a link to its directory and a second hard link of the file are the same
// calculator, before and after a save has renamed a new file into place; another file is not.
TEST(PlatformSingleInstance, OneLockPerStateFileWhateverItsName) {
    std::string directory = FreshDirectory("instance-files");
    ASSERT_EQ(mkdir((directory + "/data").c_str(), 0700), 0);
    ASSERT_EQ(symlink((directory + "/data").c_str(), (directory + "/link").c_str()), 0);
    const std::string file = directory + "/data/velloran150";
    std::ofstream(file) << "state";
    ASSERT_EQ(link(file.c_str(), (directory + "/hard").c_str()), 0);
    InstanceLock first;
    ASSERT_EQ(AcquireInstanceLock(directory, file, first), InstanceClaim::Alone);

    char* working = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    auto expectTaken = [&](const char* when) {
        for (const std::string& same :
             {std::string("data/velloran150"), directory + "/data/../data/./velloran150",
              directory + "/link/velloran150", directory + "/hard"}) {
            InstanceLock again;
            EXPECT_EQ(AcquireInstanceLock(directory, same, again, false),
                      InstanceClaim::RunningAlready)
                << same << " " << when;
            ReleaseInstanceLock(again);
        }
    };
    expectTaken("at the start");
    // A save: a new file renamed over the old one, the hard link keeping the old.
    std::ofstream(directory + "/data/new") << "saved";
    ASSERT_EQ(rename((directory + "/data/new").c_str(), file.c_str()), 0);
    expectTaken("after a save");
    EXPECT_EQ(chdir(working), 0);
    std::free(working);

    InstanceLock other;
    EXPECT_EQ(AcquireInstanceLock(directory, directory + "/data/other", other),
              InstanceClaim::Alone);
    ReleaseInstanceLock(other);
    ReleaseInstanceLock(first);
}

// A save frees the inode of the file it replaces, and the file system may give that number to
// the next file made anywhere on it: a calculator on that other file is no second start.
TEST(PlatformSingleInstance, AFreedInodeGivenToAnotherFileIsNotLocked) {
    const std::string directory = FreshDirectory("instance-reuse");
    ASSERT_EQ(mkdir((directory + "/a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((directory + "/b").c_str(), 0700), 0);
    const std::string file = directory + "/a/velloran150";
    std::ofstream(file) << "state";
    struct stat first;
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    InstanceLock holder;
    ASSERT_EQ(AcquireInstanceLock(directory, file, holder), InstanceClaim::Alone);
    // A save: the new file renamed into place, the old inode freed.
    std::ofstream(directory + "/a/new") << "saved";
    ASSERT_EQ(rename((directory + "/a/new").c_str(), file.c_str()), 0);
    std::string other;
    for (int k = 0; k < 100 && other.empty(); ++k) {
        const std::string candidate = directory + "/b/state" + std::to_string(k);
        std::ofstream(candidate) << "another calculator's";
        struct stat made;
        ASSERT_EQ(stat(candidate.c_str(), &made), 0);
        if (made.st_ino == first.st_ino && made.st_dev == first.st_dev) other = candidate;
    }
    if (other.empty()) {
        ReleaseInstanceLock(holder);
        GTEST_SKIP() << "the file system gave the freed inode to none of the files made";
    }
    InstanceLock second;
    EXPECT_EQ(AcquireInstanceLock(directory, other, second), InstanceClaim::Alone) << other;
    ReleaseInstanceLock(second);
    ReleaseInstanceLock(holder);
}

// Only a directory of the user's own with mode 0700 holds the lock; the others are passed
// over, each with its reason, and with none there is no lock rather than none needed.
TEST(PlatformSingleInstance, OnlyAPrivateRuntimeDirectoryIsUsed) {
    const std::string base = FreshDirectory("instance-runtime");
    const std::string open = base + "/open", link = base + "/link", made = base + "/made";
    const std::string missing = base + "/missing", others = base + "/others";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((base + "/private").c_str(), 0700), 0);
    ASSERT_EQ(symlink((base + "/private").c_str(), link.c_str()), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
        ASSERT_EQ(chown(others.c_str(), OTHER_USER, OTHER_USER), 0);
    }
    std::vector<RuntimeCandidate> candidates = {{open, false}, {link, false}, {missing, false}};
    if (root) candidates.push_back({others, false});
    std::string chosen, note;
    EXPECT_FALSE(ChooseRuntimeDirectory(candidates, chosen, note));
    for (const char* reason : {"mode 777", "not a directory", "No such file or directory"})
        EXPECT_NE(note.find(reason), std::string::npos) << reason << " in " << note;
    if (root) {
        EXPECT_NE(note.find("belongs to another user"), std::string::npos) << note;
    }
    EXPECT_FALSE(fs::exists(missing)) << "the user's own runtime directory is not made";

    candidates.push_back({made, true});
    EXPECT_TRUE(ChooseRuntimeDirectory(candidates, chosen, note));
    EXPECT_EQ(chosen, made);
    struct stat status;
    ASSERT_EQ(lstat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// A lock file that is not this user's (planted, 0666, and held by its owner) is no sign of a
// calculator of ours: the start neither takes it for one nor runs unguarded.
TEST(PlatformSingleInstance, AForeignLockFileIsNoCalculatorOfOurs) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    const std::string directory = FreshDirectory("instance-foreign");
    const std::string file = directory + "/velloran150";
    InstanceLock probe;
    ASSERT_EQ(AcquireInstanceLock(directory, file, probe, false), InstanceClaim::Alone);
    const std::vector<std::string> lockPaths = probe.lockPaths;
    ReleaseInstanceLock(probe);
    std::vector<int> held;
    for (const std::string& path : lockPaths) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, OTHER_USER, OTHER_USER), 0);
        ASSERT_EQ(fchmod(fd, 0666), 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    InstanceLock lock;
    std::string problem;
    EXPECT_EQ(AcquireInstanceLock(directory, file, lock, true, &problem), InstanceClaim::NoLock);
    EXPECT_NE(problem.find("is not a lock file of this user's"), std::string::npos) << problem;
    for (int fd : held) close(fd);
}

// A calculator killed with its lock leaves its files; the next start in that directory removes
// them (and nothing else), while the files of a calculator still running stay.
TEST(PlatformSingleInstance, AStartRemovesTheFilesOfKilledCalculators) {
    const std::string directory = FreshDirectory("instance-stale");
    std::ofstream(directory + "/velloran-notes") << "the user's";
    // Starts a calculator on file in a child, as the program starts (cleaning up first) or with
    // the lock alone; with exitAtOnce it ends without removing its files (as SIGKILL would),
    // else it holds the lock until killed.
    auto startCalculator = [&](const std::string& file, bool exitAtOnce, bool asProgram) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
            std::string message;
            InstanceLock lock;
            const bool alone =
                (asProgram ? AcquireSingleInstance(file, message)
                           : AcquireInstanceLock(directory, file, lock)) == InstanceClaim::Alone;
            const char byte = alone ? 1 : 0;
            [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
            if (exitAtOnce) _exit(0);
            for (;;) pause();
        }
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 1) << file;
        close(ready[0]);
        close(ready[1]);
        if (exitAtOnce) waitpid(child, nullptr, 0);
        return child;
    };
    for (int k = 0; k < 5; ++k)
        startCalculator(directory + "/killed" + std::to_string(k), true, false);
    const pid_t running = startCalculator(directory + "/running", false, false);
    EXPECT_EQ(CountEnding(Names(directory), ".sock"), 6u);
    EXPECT_EQ(CountEnding(Names(directory), ".lock"), 6u);
    startCalculator(directory + "/next", true, true);
    // Left: the running calculator's files, the last start's (it too ended without removing
    // them) and the user's file.
    const std::vector<std::string> names = Names(directory);
    EXPECT_EQ(CountEnding(names, ".sock"), 2u);
    EXPECT_EQ(CountEnding(names, ".lock"), 2u);
    EXPECT_TRUE(std::find(names.begin(), names.end(), "velloran-notes") != names.end());
    InstanceLock second;
    EXPECT_EQ(AcquireInstanceLock(directory, directory + "/running", second, false),
              InstanceClaim::RunningAlready);
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
}

// The window's watcher wakes for a request, on its own thread, and ends when told to.
TEST(PlatformSingleInstance, WatcherReportsEachRequest) {
    const auto& [directory, file] = ThisCalculator();
    std::string message;
    ASSERT_EQ(AcquireSingleInstance(file, message), InstanceClaim::Alone);
    SingleInstanceRaiseRequested();  // none left over from another test
    static std::atomic<int> raised{0};
    raised = 0;
    WatchRaiseRequests([] { ++raised; });
    InstanceLock second;
    EXPECT_EQ(AcquireInstanceLock(directory, file, second), InstanceClaim::RunningAlready);
    for (int wait = 0; wait < 500 && raised == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(raised, 1);
    StopWatchingRaiseRequests();
    EXPECT_EQ(AcquireInstanceLock(directory, file, second), InstanceClaim::RunningAlready);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(raised, 1);  // no watcher: the request waits on the socket
    EXPECT_TRUE(SingleInstanceRaiseRequested());
}

}  // namespace
