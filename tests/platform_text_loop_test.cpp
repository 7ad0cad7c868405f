// The text loop of the terminal face, on a pipe in place of a terminal: every message on the
// loop's thread, timers and repaints asked for by another thread, input, and each way the loop
// ends (a close request from another thread, a closing signal, the input hanging up) with the
// destroy message last and the signal handling put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/text_loop.h"

namespace {

std::mutex seenLock;
std::vector<int> seen;  // the codes in the order they came
std::atomic<bool> offThread{false};
std::thread::id loopThread;
int inputRead = -1;
void (*reaction)(int code, int timerId) = nullptr;

void Procedure(int code, int, int, int timerId) {
    if (std::this_thread::get_id() != loopThread) offThread = true;
    {
        std::lock_guard<std::mutex> guard(seenLock);
        seen.push_back(code == MsgTimer ? 1000 + timerId : code);
    }
    if (code == MsgInput) {
        char buffer[16];
        while (read(inputRead, buffer, sizeof buffer) > 0) {
        }
    }
    if (reaction) reaction(code, timerId);
}

std::vector<int> Seen() {
    std::lock_guard<std::mutex> guard(seenLock);
    return seen;
}

bool Saw(int code) {
    for (int c : Seen())
        if (c == code) return true;
    return false;
}

// Waits up to five seconds for a message.
bool WaitFor(int code) {
    for (int k = 0; k < 500 && !Saw(code); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Saw(code);
}

class TextLoop : public testing::Test {
protected:
    int input[2] = {-1, -1};
    struct sigaction termBefore = {};  // SIGTERM's handling before the loop opened

    void SetUp() override {
        sigaction(SIGTERM, nullptr, &termBefore);
        seen.clear();
        offThread = false;
        reaction = nullptr;
        ASSERT_EQ(pipe2(input, O_NONBLOCK | O_CLOEXEC), 0);
        inputRead = input[0];
        loopThread = std::this_thread::get_id();
        WindowSetFace({Procedure, nullptr, nullptr, nullptr, nullptr});
        ASSERT_TRUE(TextLoopOpen(input[0]));
    }
    void TearDown() override {
        if (input[1] >= 0) close(input[1]);
        close(input[0]);
        EXPECT_FALSE(offThread) << "a message came on another thread";
    }
};

// Another thread starts a timer, writes input and asks for a repaint and the close: all of it
// reaches the procedure on the loop's thread, the destroy message last.
TEST_F(TextLoop, RequestsOfAnotherThreadArriveOnTheLoopsThread) {
    const int writer = input[1];
    std::thread other([writer] {
        PlatformSetTimer(7, 20);
        if (WaitFor(1007)) {
            PlatformKillTimer(7);
            if (write(writer, "k", 1) == 1 && WaitFor(MsgInput)) {
                PlatformRepaint();
                for (int k = 0; k < 500 && Seen().back() != MsgPaint; ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        PlatformRequestClose();  // whatever came, so that the loop ends
    });
    EXPECT_EQ(WindowRunLoop(), 0);
    other.join();
    const std::vector<int> codes = Seen();
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(codes[0], MsgCreate);
    EXPECT_EQ(codes[1], MsgPaint);
    EXPECT_TRUE(Saw(1007));
    EXPECT_TRUE(Saw(MsgInput));
    EXPECT_EQ(codes.back(), MsgDestroy);
    int destroys = 0;
    for (int c : codes) destroys += c == MsgDestroy;
    EXPECT_EQ(destroys, 1);
}

// A timer killed by its own tick ticks no more; one started again keeps one period.
TEST_F(TextLoop, ATimerStoppedByItsTickTicksNoMore) {
    reaction = [](int code, int timerId) {
        if (code != MsgTimer || timerId != 3) return;
        PlatformKillTimer(3);
        PlatformSetTimer(4, 30);
    };
    PlatformSetTimer(3, 10);
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PlatformRequestClose();
    });
    WindowRunLoop();
    other.join();
    int threes = 0, fours = 0;
    for (int c : Seen()) threes += c == 1003, fours += c == 1004;
    EXPECT_EQ(threes, 1);
    EXPECT_GE(fours, 2);
    EXPECT_LE(fours, 8);
}

// The closing signals end the loop as a close request does; the handler in place before is back
// afterwards.
TEST_F(TextLoop, ASignalClosesAndTheHandlerBeforeIsPutBack) {
    std::thread other([] {
        WaitFor(MsgPaint);
        kill(getpid(), SIGTERM);
    });
    WindowRunLoop();
    other.join();
    EXPECT_EQ(Seen().back(), MsgDestroy);
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, termBefore.sa_handler);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "SIGTERM is left blocked";
}

// Input that hangs up (the terminal closed) is read to its end, then the loop closes.
TEST_F(TextLoop, InputThatHangsUpIsReadThenCloses) {
    ASSERT_EQ(write(input[1], "x", 1), 1);
    close(input[1]);
    input[1] = -1;
    WindowRunLoop();
    const std::vector<int> codes = Seen();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], MsgInput);
    EXPECT_EQ(codes.back(), MsgDestroy);
}

// A close asked for inside a message (the OFF key, whose handler holds the machine's guard) is
// carried out after that message: the destroy never runs inside another message's handler.
TEST_F(TextLoop, ACloseAskedForInsideAMessageFollowsIt) {
    static std::atomic<bool> destroyInside{false};
    static std::atomic<bool> inInput{false};
    destroyInside = false;
    reaction = [](int code, int) {
        if (code == MsgDestroy && inInput) destroyInside = true;
        if (code != MsgInput) return;
        inInput = true;
        PlatformRequestClose();
        inInput = false;
    };
    ASSERT_EQ(write(input[1], "q", 1), 1);
    EXPECT_EQ(WindowRunLoop(), 0);
    EXPECT_FALSE(destroyInside);
    EXPECT_EQ(Seen().back(), MsgDestroy);
}

// A second start on the same state file reaches the loop as MsgRaiseRequest, brought by the
// watcher of raise requests while the loop sleeps.
TEST(TextLoopRaise, ASecondStartBringsARaiseRequest) {
    const std::string directory =
        testing::TempDir() + "/velloran-textraise-" + std::to_string(getpid());
    std::filesystem::remove_all(directory);
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    const std::string file = directory + "/velloran150";
    std::string message;
    ASSERT_EQ(AcquireSingleInstance(file, message), InstanceClaim::Alone) << message;
    seen.clear();
    reaction = nullptr;
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
    inputRead = pipeFds[0];
    loopThread = std::this_thread::get_id();
    WindowSetFace({Procedure, nullptr, nullptr, nullptr, nullptr});
    ASSERT_TRUE(TextLoopOpen(pipeFds[0]));
    std::thread second([&] {
        WaitFor(MsgPaint);
        InstanceLock other;
        EXPECT_EQ(AcquireInstanceLock(directory, file, other), InstanceClaim::RunningAlready);
        WaitFor(MsgRaiseRequest);
        PlatformRequestClose();
    });
    EXPECT_EQ(WindowRunLoop(), 0);
    second.join();
    EXPECT_TRUE(Saw(MsgRaiseRequest));
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::filesystem::remove_all(directory);
}

}  // namespace
