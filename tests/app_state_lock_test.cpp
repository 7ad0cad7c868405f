// Batch mode on a state file takes the file's lock as the window does: beside a window on the
// file the script does not run (and so cannot have its result overwritten by the window's next
// save), while --list still reads the file; a runtime directory that is not private is passed
// over with a note.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "tests/run_command.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534;  // nobody

struct Ran {
    std::string out;  // standard output and standard error
    int status = -1;
    double seconds = 0;
};

// Runs the program with the arguments and XDG_RUNTIME_DIR set to runtime.
Ran RunVelloran(const std::vector<std::string>& args, const std::string& runtime) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        alarm(60);
        std::vector<std::string> all = {VELLORAN_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        ExecProgram(std::move(all));
    }
    close(fds[1]);
    Ran run;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

class StateLock : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        runtime = dir + "/runtime";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }
    std::string runtime;
};

TEST_F(StateLock, AScriptBesideAWindowOnItsFileDoesNotRun) {
    ASSERT_EQ(
        RunVelloran({"--batch", "--state", path, "f", "R/S", "1", "+", "f", "R/S"}, runtime).status,
        0);
    const Bytes before = ReadBytes(path);
    InstanceLock window;  // a window on the file
    ASSERT_EQ(AcquireInstanceLock(runtime, path, window), InstanceClaim::Alone);

    Ran refused = RunVelloran({"--batch", "--state", path, "5", "STO", "1"}, runtime);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("velloran: a calculator on " + path +
                               " is running (a window or another script); the script was not "
                               "run\n"),
              std::string::npos)
        << refused.out;
    EXPECT_GE(refused.seconds, 2.5) << "it waited for the file to come free";
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(InstanceRaiseRequested(window)) << "a script asks no window to raise";

    // The saved program can still be read beside the window.
    Ran listed = RunVelloran({"--list", "--state", path}, runtime);
    EXPECT_EQ(listed.status, 0) << listed.out;
    EXPECT_NE(listed.out.find("001"), std::string::npos) << listed.out;

    ReleaseInstanceLock(window);  // the window ended
    Ran ran = RunVelloran({"--batch", "--state", path, "5", "STO", "1"}, runtime);
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ReadBytes(path), before);
    EXPECT_TRUE(fs::is_empty(runtime)) << "the script's lock files went with it";
}

// A runtime directory that others may use is passed over, and the start says so; the lock is
// then kept in a private one.
TEST_F(StateLock, ARuntimeDirectoryThatIsNotPrivateIsPassedOver) {
    ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
    Ran run = RunVelloran({"--batch", "--state", path, "2", "ENTER", "3", "+"}, runtime);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("velloran: the runtime directory " + runtime +
                           " is not used (others may use it (mode 777)); the lock is kept in "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("5.00\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(runtime));

    if (geteuid() != 0) return;  // a directory of another user needs root to make
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chown(runtime.c_str(), OTHER_USER, OTHER_USER), 0);
    run = RunVelloran({"--batch", "--state", path, "2", "ENTER", "3", "+"}, runtime);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("is not used (it belongs to another user)"), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::is_empty(runtime));
}

}  // namespace
