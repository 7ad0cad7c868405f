// A script on a state file ended by a signal (SIGTERM, SIGINT, SIGHUP) or by a closed standard
// output (SIGPIPE) saves what it has done so far, whole, and ends as the signal ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_command.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

// The number the state file holds at offset, or -1 when it holds no state.
double SavedNumber(const std::string& path, size_t offset) {
    const Bytes bytes = ReadBytes(path);
    if (bytes.size() < STATE_FIXED_SIZE) return -1;
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<uint64_t>(bytes[offset + k]) << (8 * k);
    return std::bit_cast<double>(u);
}
constexpr size_t X_OFFSET = 104;
constexpr size_t R5_OFFSET = 408 + 5 * 8;

struct Child {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output and error
};

// Standard input is /dev/null, or the given descriptor.
Child StartBatch(const std::vector<std::string>& args, const std::string& runtime, int input = -1) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        dup2(input >= 0 ? input : open("/dev/null", O_RDONLY), 0);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        signal(SIGPIPE, SIG_DFL);
        alarm(60);
        std::vector<std::string> all = {VELLORAN_BINARY, "--batch"};
        all.insert(all.end(), args.begin(), args.end());
        ExecProgram(std::move(all));
    }
    close(fds[1]);
    child.output = fds[0];
    return child;
}

// Waits for the child's end: the signal that ended it, or -1 when it exited.
int EndingSignal(const Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

class BatchSignals : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        runtime = dir + "/runtime";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }
    // Waits until the script's run has counted X past 10.
    bool RunHasCounted(const Child& child) {
        // The run's own progress is not saved while it goes on, and the display says nothing
        // either: the lock the script takes on its state file as it starts is the sign that it
        // has begun, its keys before R/S take no time, and the run then counts for a while (a
        // time that has to pass: nothing shows the count).
        for (int wait = 0; wait < 2000 && fs::is_empty(runtime); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return child.pid > 0;
    }
    std::string runtime;
};

// The script records a loop that counts up, stores 7 in R5 and runs the loop: a signal during
// the run ends it, and the file holds R5 and the count the run had reached.
TEST_F(BatchSignals, ASignalSavesWhatTheScriptHasDone) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(path);
        Child child = StartBatch({"--state", path, "--max-run", "50", "f", "R/S", "1", "+", "g",
                                  "RDN", "001", "f", "R/S", "7", "STO", "5", "R/S"},
                                 runtime);
        ASSERT_TRUE(RunHasCounted(child));
        kill(child.pid, signal);
        EXPECT_EQ(EndingSignal(child), signal);
        close(child.output);
        EXPECT_EQ(SavedNumber(path, R5_OFFSET), 7);
        EXPECT_NE(SavedNumber(path, X_OFFSET), 7) << "the run's progress";
        EXPECT_EQ(ReadBytes(path).size(), STATE_FIXED_SIZE + 4 * 3) << "the whole state";
        EXPECT_TRUE(fs::is_empty(runtime)) << "its lock went with it";
    }
}

// A script read from a pipe that waits for its next line still ends on a signal, and saves
// what its tokens so far have done.
TEST_F(BatchSignals, ASignalEndsAScriptWaitingForInput) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    Child child = StartBatch({"--state", path}, runtime, input[0]);
    close(input[0]);
    const std::string keys = "7 STO 5 1 ENTER\n";  // ENTER waits for the token after it
    ASSERT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    for (int wait = 0; wait < 2000 && fs::is_empty(runtime); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child.pid, SIGTERM);
    EXPECT_EQ(EndingSignal(child), SIGTERM);
    close(input[1]);
    close(child.output);
    EXPECT_EQ(SavedNumber(path, R5_OFFSET), 7);
    EXPECT_TRUE(fs::is_empty(runtime));
}

// A reader of the trace that goes away: the script stops at the next line it cannot write, and
// saves what it has done.
TEST_F(BatchSignals, AClosedOutputSavesWhatTheScriptHasDone) {
    std::vector<std::string> args = {"--state", path, "--trace", "7", "STO", "5"};
    for (int k = 0; k < 20000; ++k) {
        args.push_back("1");
        args.push_back("+");
    }
    Child child = StartBatch(args, runtime);
    close(child.output);  // nobody reads
    EXPECT_EQ(EndingSignal(child), SIGPIPE);
    EXPECT_EQ(SavedNumber(path, R5_OFFSET), 7);
    EXPECT_GE(SavedNumber(path, X_OFFSET), 1);
    EXPECT_TRUE(fs::is_empty(runtime));
}

}  // namespace
