// The state file's paths that must not be trusted or cannot be written: a link of another user,
// leftovers of killed saves, and paths that no state can be saved at, each reported truthfully
// by the batch mode with exit code 1 and with nothing touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "program/program_memory.h"
#include "store/state_file.h"
#include "tests/run_command.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534;  // nobody

// Sets the modification time of path (not of a link's target) to seconds ago.
void MakeOld(const std::string& path, int seconds) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct timeval times[2] = {now, now};
    times[0].tv_sec -= seconds;
    times[1].tv_sec -= seconds;
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
}

class SaveSafety : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        SetStateFilePath(path);
        ClearProgram();
    }
    void TearDown() override {
        StateDirTest::TearDown();
        ClearProgram();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A link that someone else put at the state path, to a file of ours: it is neither read nor
// renamed nor replaced, and the calculator says why.
TEST_F(SaveSafety, ALinkOfAnotherUserIsRefusedAndNothingIsTouched) {
    if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
    const std::string mine = dir + "/precious";
    const Bytes precious(700, 0x5A);  // no state file: it would be kept aside as damaged
    WriteBytes(mine, precious);
    ASSERT_EQ(symlink(mine.c_str(), path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), OTHER_USER, OTHER_USER), 0);

    calc.X = 5;
    LoadState();
    EXPECT_EQ(calc.X, 0) << "the defaults, not what the link points to";
    calc.X = 9;
    EXPECT_FALSE(WriteStateFile());
    SaveStateOnExit();
    EXPECT_TRUE(StateSaveFailed());
    EXPECT_NE(StateSaveProblem().find("symbolic link that belongs to another user"),
              std::string::npos)
        << StateSaveProblem();
    EXPECT_EQ(ReadBytes(mine), precious);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Names(), (std::vector<std::string>{"precious", "velloran150"}));
}

TEST_F(SaveSafety, ALinkOfOurOwnIsStillFollowed) {
    const std::string target = dir + "/kept";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    LoadState();
    calc.X = 7;
    ASSERT_TRUE(WriteStateFile());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadBytes(target).size(), STATE_FIXED_SIZE);
    EXPECT_EQ(StateSaveProblem(), "");
}

// What killed saves leave behind goes at the next save; anything that merely looks like it, is
// young, is not ours or is no plain file stays. The user's own files beside the state file stay
// whatever their names and ages, the window's kept scale among them.
TEST_F(SaveSafety, OnlyLeftoversOfKilledSavesGoAtTheNextSave) {
    struct Case {
        const char* name;
        int age;         // seconds since its last change
        bool otherUser;  // belongs to someone else
        bool link;
        bool removed;
    };
    // clang-format off
    const Case cases[] = {
        // name                       age  other  link   removed
        {".velloran-save-a1B2c3",     120, false, false, true},   // a killed save's
        {".velloran-save-ZZZZZZ",    3600, false, false, true},
        {".velloran-save-young1",      10, false, false, false},  // a save going on
        {".velloran-save-abc",        120, false, false, false},  // not six characters
        {".velloran-save-a-b_c.",     120, false, false, false},  // not letters or digits
        {".velloran-save-abcdefg",    120, false, false, false},  // seven
        {".velloran-save-link12",     120, false, true,  false},
        {".velloran-save-Other1",     120, true,  false, false},
        {"velloran150.bad",           120, false, false, false},  // a file kept aside
        {"velloran150.window",       3600, false, false, false},  // the window's scale
        {"velloran150.backup",       3600, false, false, false},  // the user's own, below
        {"velloran150.before",       3600, false, false, false},
        {"velloran150.saved1",       3600, false, false, false},
        {"velloran150.old123",       3600, false, false, false},
        {"velloran150.a1B2c3",       3600, false, false, false},
        {"velloran150.XXXXXX",       3600, false, false, false},
        {"velloran150.copy01",       3600, false, false, false},
        {".velloran150.a1B2c3",      3600, false, false, false},
        {"velloran-save-a1B2c3",     3600, false, false, false},  // not hidden
        {"other.z9y8x7",             3600, false, false, false},
    };
    // clang-format on
    const bool root = geteuid() == 0;
    std::vector<std::string> kept = {"velloran150"};
    for (const Case& c : cases) {
        if (c.otherUser && !root) continue;
        const std::string name = dir + "/" + c.name;
        if (c.link) {
            ASSERT_EQ(symlink("/nonexistent", name.c_str()), 0);
        } else {
            WriteBytes(name, Bytes(10, 1));
        }
        if (c.otherUser) {
            ASSERT_EQ(lchown(name.c_str(), OTHER_USER, OTHER_USER), 0);
        }
        MakeOld(name, c.age);
        if (!c.removed) kept.push_back(c.name);
    }
    std::sort(kept.begin(), kept.end());
    ASSERT_TRUE(WriteStateFile());
    EXPECT_EQ(Names(), kept);
    for (const char* mine : {"velloran150.window", "velloran150.backup"})
        EXPECT_EQ(ReadBytes(dir + "/" + mine), Bytes(10, 1)) << mine;
}

// A state file given elsewhere (--state ~/Documents/loan): the save there takes none of the
// user's files in that folder either, and its own temporary file does not stay.
TEST_F(SaveSafety, AStateFileAmongTheUsersDocumentsLeavesThemAlone) {
    const std::string loan = dir + "/loan";
    for (const char* name : {"loan.backup", "loan.2026q4", "loan.window", "letter"}) {
        WriteBytes(dir + "/" + name, Bytes(3, 7));
        MakeOld(dir + "/" + name, 600);
    }
    SetStateFilePath(loan);
    LoadState();
    calc.X = 4;
    ASSERT_TRUE(WriteStateFile());
    EXPECT_EQ(Names(), (std::vector<std::string>{"letter", "loan", "loan.2026q4", "loan.backup",
                                                 "loan.window"}));
}

// ---------------------------------------------------------------- batch mode

struct RunResult {
    std::string out;
    int status = -1;
};

// Runs the batch binary with an argument vector, standard error into the output; as the user
// nobody when asUser is set (root passes by directory permissions otherwise).
RunResult RunBatch(const std::vector<std::string>& args, bool asOtherUser = false) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        if (asOtherUser && (setgid(OTHER_USER) != 0 || setuid(OTHER_USER) != 0)) _exit(120);
        alarm(60);  // a run that blocks (on a FIFO, say) ends rather than hanging the suite
        std::vector<std::string> all = {VELLORAN_BINARY, "--batch"};
        all.insert(all.end(), args.begin(), args.end());
        ExecProgram(std::move(all));
    }
    close(fds[1]);
    RunResult result;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST_F(SaveSafety, AStatePathThatCannotBeWrittenFailsTheScriptTruthfully) {
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = dir + "/directory";
    fs::create_directory(directory);
    const std::string longName = dir + "/" + std::string(300, 'n');
    const Case cases[] = {
        {"a directory", directory, "is not a regular file; no state is saved there"},
        {"a FIFO", fifo, "is not a regular file; no state is saved there"},
        {"/dev/null", "/dev/null", "is not a regular file; no state is saved there"},
        {"a 300-character name", longName, "cannot be used: File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = RunBatch({"--state", c.path, "2", "ENTER", "3", "+"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("5.00\n"), std::string::npos) << "the script ran: " << r.out;
        EXPECT_EQ(r.out.find("kept aside"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"directory", "fifo"}));
}

// A screenshot is written as the state is: only over a regular file, never through another
// user's link. A FIFO that nobody reads is refused at once rather than waited on.
TEST_F(SaveSafety, AScreenshotGoesOnlyToARegularFile) {
    const std::string fifo = dir + "/fifo", sub = dir + "/sub", shot = dir + "/shot.png";
    const std::string victim = dir + "/victim", planted = dir + "/planted.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    WriteBytes(victim, Bytes(5, 5));
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(lchown(planted.c_str(), OTHER_USER, OTHER_USER), 0);
    }
    struct Case {
        std::string target;
        int status;
    };
    std::vector<Case> cases = {{fifo, 1}, {sub, 1}, {shot, 0}};
    if (root) cases.push_back({planted, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        RunResult r = RunBatch({"--screenshot", c.target, "2", "ENTER", "3", "+"});
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find("5.00\n"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_EQ(ReadBytes(victim), Bytes(5, 5));
    struct stat st;
    ASSERT_EQ(stat(shot.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const Bytes png = ReadBytes(shot);
    ASSERT_GE(png.size(), 4u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
}

// What the start found is told truthfully (the web page says it): a file that holds more than
// its program is loaded, though kept aside whole as well.
TEST_F(SaveSafety, TheStartTellsWhatItLoaded) {
    LoadState();
    calc.X = 6;
    ASSERT_TRUE(WriteStateFile());
    const Bytes valid = ReadBytes(path);
    Bytes oversized = valid;
    oversized.insert(oversized.end(), {1, 2, 3, 4});
    struct Case {
        const char* name;
        const Bytes* bytes;  // null: no file
        StateLoad load;
        bool keptAside;
    };
    const Bytes damaged(100, 0x33);
    const Case cases[] = {
        {"no file", nullptr, StateLoad::NoFile, false},
        {"a state", &valid, StateLoad::Loaded, false},
        {"more than its program", &oversized, StateLoad::LoadedOversized, true},
        {"damaged", &damaged, StateLoad::NotLoaded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(path + ".bad");
        if (c.bytes) WriteBytes(path, *c.bytes);
        LoadState();
        EXPECT_EQ(LastStateLoad(), c.load);
        EXPECT_EQ(fs::exists(path + ".bad"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(path + ".bad"), *c.bytes);
        }
        EXPECT_EQ(calc.X, c.load == StateLoad::NotLoaded || !c.bytes ? 0 : 6);
    }
}

// A path with bytes that would act on the terminal (an escape sequence, a line break) is shown
// escaped in every message that names it, as a script's tokens are.
TEST_F(SaveSafety, MessagesShowPathsEscaped) {
    const std::string odd = "odd\x1b[2J\nname";
    const std::string shown = "odd\\x1b[2J\\x0aname";
    fs::create_directory(dir + "/" + odd);
    WriteBytes(dir + "/damaged" + odd, Bytes(100, 0x33));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--state", dir + "/" + odd, "1"}, dir + "/" + shown + " is not a regular file"},
        {{"--state", dir + "/" + odd + "/missing/file", "1"},
         "the state cannot be saved as " + dir + "/" + shown + "/missing/file: "},
        {{"--state", dir + "/damaged" + odd, "1"},
         "it is kept as " + dir + "/damaged" + shown + ".bad"},
        {{"--load-program", dir + "/none" + odd},
         "cannot read the program " + dir + "/none" + shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunResult r = RunBatch(c.args);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    }
}

TEST_F(SaveSafety, ADamagedFileInAReadOnlyDirectoryIsLeftAndReported) {
    const std::string readOnly = dir + "/ro";
    fs::create_directory(readOnly);
    const std::string file = readOnly + "/velloran150";
    const Bytes damaged(100, 0x33);
    WriteBytes(file, damaged);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(dir.c_str(), OTHER_USER, OTHER_USER), 0);
        ASSERT_EQ(chown(readOnly.c_str(), OTHER_USER, OTHER_USER), 0);
        ASSERT_EQ(chown(file.c_str(), OTHER_USER, OTHER_USER), 0);
    }
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    RunResult r = RunBatch({"--state", file, "2", "ENTER", "3", "+"}, root);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("did not load and cannot be kept aside (Permission denied)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("5.00\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(file), damaged);
    fs::permissions(readOnly, fs::perms::owner_all);
}

}  // namespace
