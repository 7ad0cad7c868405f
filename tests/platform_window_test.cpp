// The headless window: messages delivered on the caller's thread, timers on the virtual clock,
// invalidation, the worker's repaint, the close request and reopening; the in-memory clipboard;
// and the desktop window's mapping of its points back to the surface.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace {

struct Message {
    int code, x, y, timerId;
    bool operator==(const Message& other) const {
        return code == other.code && x == other.x && y == other.y && timerId == other.timerId;
    }
};

std::mutex messagesLock;
std::vector<Message> messages;
// What the procedure does besides recording: the fixture's scenario.
void (*reaction)(int code, int timerId) = nullptr;

void RecordingProcedure(int code, int x, int y, int timerId) {
    MachineAccess access;
    {
        std::lock_guard<std::mutex> lock(messagesLock);
        messages.push_back({code, x, y, timerId});
    }
    if (reaction) reaction(code, timerId);
}

// The headless window opened at scale 2 for the recording procedure alone.
bool OpenRecording() {
    WindowSetFace({RecordingProcedure, nullptr, nullptr, nullptr, nullptr});
    return WindowOpen(true, 2, false);
}

std::vector<Message> Taken() {
    std::lock_guard<std::mutex> lock(messagesLock);
    std::vector<Message> taken;
    taken.swap(messages);
    return taken;
}

std::vector<int> TimerTicks(const std::vector<Message>& list) {
    std::vector<int> ids;
    for (const Message& message : list)
        if (message.code == MsgTimer) ids.push_back(message.timerId);
    return ids;
}

class PlatformHeadless : public testing::Test {
protected:
    void SetUp() override {
        reaction = nullptr;
        Taken();
        ASSERT_TRUE(OpenRecording());
    }
    void TearDown() override {
        reaction = nullptr;
        WindowSetFace({RecordingProcedure, nullptr, nullptr, nullptr, nullptr});
    }
};

TEST_F(PlatformHeadless, OpenSendsCreateThenTheFirstPaint) {
    std::vector<Message> expected = {{MsgCreate, 0, 0, 0}, {MsgPaint, 0, 0, 0}};
    EXPECT_EQ(Taken(), expected);
    HeadlessSend(MsgStylusDown, 70, 10, 0);
    HeadlessSend(MsgStylusUp, 3, 4, 0);
    expected = {{MsgStylusDown, 70, 10, 0}, {MsgStylusUp, 3, 4, 0}};
    EXPECT_EQ(Taken(), expected);
    EXPECT_EQ(WindowRunLoop(), 0);
}

TEST_F(PlatformHeadless, TimersTickInTimeOrder) {
    Taken();
    PlatformSetTimer(100, 1000);  // repeating
    PlatformSetTimer(102, 300);
    PlatformSetTimer(7, 1000);  // due with 100: started later, ticks after it
    EXPECT_EQ(HeadlessNextTimerDue(), 300);
    HeadlessAdvance(299);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(HeadlessNextTimerDue(), 1);
    HeadlessAdvance(1701);  // now 2000
    EXPECT_EQ(TimerTicks(Taken()),
              (std::vector<int>{102, 102, 102, 100, 7, 102, 102, 102, 100, 7}));
    EXPECT_EQ(HeadlessNextTimerDue(), 100);  // 102 ticks next at 2100
    EXPECT_TRUE(HeadlessTimerArmed(100));
    EXPECT_FALSE(HeadlessTimerArmed(101));
}

TEST_F(PlatformHeadless, TimerStoppedAtItsFirstTickTicksOnce) {
    // As the pause of a program step: the tick's handler stops its own timer.
    reaction = [](int code, int timerId) {
        if (code == MsgTimer && timerId == 102) PlatformKillTimer(102);
    };
    PlatformSetTimer(102, 1000);
    HeadlessAdvance(5000);
    EXPECT_EQ(TimerTicks(Taken()), std::vector<int>{102});
    EXPECT_FALSE(HeadlessTimerArmed(102));
    EXPECT_EQ(HeadlessNextTimerDue(), -1);
}

TEST_F(PlatformHeadless, StartingARunningTimerRestartsIt) {
    PlatformSetTimer(100, 1000);
    HeadlessAdvance(600);
    PlatformSetTimer(100, 1000);  // due again 1000 ms from now
    HeadlessAdvance(999);
    EXPECT_TRUE(TimerTicks(Taken()).empty());
    HeadlessAdvance(1);
    EXPECT_EQ(TimerTicks(Taken()), std::vector<int>{100});
}

TEST_F(PlatformHeadless, TickHandlersMayStartAndStopOtherTimers) {
    reaction = [](int code, int timerId) {
        if (code != MsgTimer) return;
        if (timerId == 100) PlatformSetTimer(102, 50);
        if (timerId == 102) PlatformKillTimer(100);
    };
    PlatformSetTimer(100, 100);
    HeadlessAdvance(1000);
    // 100 ticks at 100 and starts 102, whose first tick at 150 stops 100; 102 then ticks every
    // 50 ms up to 1000.
    std::vector<int> expected = {100};
    expected.insert(expected.end(), 18, 102);
    EXPECT_EQ(TimerTicks(Taken()), expected);
}

TEST_F(PlatformHeadless, WaitsPassTheClockWithoutTicks) {
    PlatformSetTimer(100, 1000);
    PlatformSleep(2500);  // a worker's hold: returns at once
    EXPECT_TRUE(TimerTicks(Taken()).empty());
    EXPECT_EQ(HeadlessNextTimerDue(), 0);
    HeadlessAdvance(0);  // the ticks the wait passed by come now, then the clock goes on
    EXPECT_EQ(TimerTicks(Taken()), (std::vector<int>{100, 100}));
    EXPECT_EQ(HeadlessNextTimerDue(), 500);
}

TEST_F(PlatformHeadless, TimersStopFromAnotherThread) {
    PlatformSetTimer(100, 1000);
    std::thread worker([] { PlatformKillTimer(100); });
    worker.join();
    HeadlessAdvance(3000);
    EXPECT_TRUE(TimerTicks(Taken()).empty());

    // A worker starting and stopping timers while the window thread passes time.
    std::atomic<bool> done{false};
    std::thread busy([&done] {
        for (int i = 0; i < 2000; ++i) {
            PlatformSetTimer(100, 1 + i % 7);
            PlatformSleep(1);
            if (i % 3 == 0) PlatformKillTimer(100);
        }
        PlatformKillTimer(100);
        done = true;
    });
    while (!done) HeadlessAdvance(3);
    busy.join();
    HeadlessAdvance(100);
    Taken();
    HeadlessAdvance(100);
    EXPECT_TRUE(TimerTicks(Taken()).empty());
}

TEST_F(PlatformHeadless, InvalidationPaintsAfterTheMessageAtHand) {
    reaction = [](int code, int) {
        if (code == MsgStylusUp) {
            WindowInvalidate();
            WindowInvalidate();  // one paint for both
        }
    };
    Taken();
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    std::vector<Message> expected = {{MsgStylusUp, 0, 0, 0}, {MsgPaint, 0, 0, 0}};
    EXPECT_EQ(Taken(), expected);

    // Invalidated outside a message (a worker): the paint comes before the next message.
    reaction = nullptr;
    std::thread worker([] { WindowInvalidate(); });
    worker.join();
    EXPECT_TRUE(Taken().empty());
    HeadlessSend(MsgStylusDown, 1, 2, 0);
    expected = {{MsgPaint, 0, 0, 0}, {MsgStylusDown, 1, 2, 0}};
    EXPECT_EQ(Taken(), expected);
}

std::atomic<int> repaints{0};
std::atomic<bool> guardFreeDuringRepaint{false};

// The platform names no guard: the face's painter takes the machine's guard itself.
TEST_F(PlatformHeadless, WorkerRepaintRunsTheHookWithoutTheGuard) {
    repaints = 0;
    WindowSetFace({RecordingProcedure,
                   [] {
                       ++repaints;
                       guardFreeDuringRepaint = MachineGuardFree();
                   },
                   nullptr, nullptr, nullptr});
    std::thread worker([] { PlatformRepaint(); });
    worker.join();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(guardFreeDuringRepaint);

    EXPECT_TRUE(TimerTicks(Taken()).empty());
}

TEST_F(PlatformHeadless, CloseRequestDestroysOnceAndReopenStartsAfresh) {
    PlatformSetTimer(100, 1000);
    HeadlessAdvance(500);
    Taken();
    EXPECT_FALSE(HeadlessCloseRequested());
    reaction = [](int code, int) {
        if (code == MsgStylusUp) PlatformRequestClose();  // the OFF key
        if (code == MsgDestroy) WindowInvalidate();       // too late for a paint
    };
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    PlatformRequestClose();
    EXPECT_TRUE(HeadlessCloseRequested());
    std::vector<Message> expected = {{MsgStylusUp, 0, 0, 0}, {MsgDestroy, 0, 0, 0}};
    EXPECT_EQ(Taken(), expected);
    // The window is gone: no more messages, no timers.
    HeadlessSend(MsgStylusDown, 5, 5, 0);
    PlatformSetTimer(102, 10);
    HeadlessAdvance(5000);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(HeadlessNextTimerDue(), -1);

    reaction = nullptr;
    ASSERT_TRUE(OpenRecording());
    EXPECT_FALSE(HeadlessCloseRequested());
    EXPECT_EQ(Taken().size(), 2u);
    PlatformSetTimer(100, 1000);
    EXPECT_EQ(HeadlessNextTimerDue(), 1000);  // the clock starts from zero again
    HeadlessAdvance(1000);
    EXPECT_EQ(TimerTicks(Taken()), std::vector<int>{100});
}

TEST(PlatformClipboard, HeadlessRoundTrip) {
    ASSERT_TRUE(OpenRecording());
    const std::u16string texts[] = {u"-12.5e3", u"  0.6666666667", u"ΣΔ ≤ √ − ←", u"\U0001F600 7"};
    for (const std::u16string& text : texts) {
        ASSERT_TRUE(ClipboardSetText(text));
        std::u16string back;
        ASSERT_TRUE(ClipboardGetText(back));
        EXPECT_EQ(back, text);
    }
    ASSERT_TRUE(ClipboardSetText(u""));
    std::u16string none = u"unchanged";
    EXPECT_FALSE(ClipboardGetText(none));
    EXPECT_EQ(none, u"unchanged");
}

TEST(PlatformClipboard, DesktopTextsConvertBetweenUtf8AndUtf16) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // clang-format off
    const Case CASES[] = {
        // UTF-8                                 UTF-16
        {"-1.23456789E+10",                      u"-1.23456789E+10"},
        {"\xce\xa3\xe2\x88\x9a\xc3\xb7",         u"Σ√÷"},
        {"\xf0\x9f\x98\x80",                     u"\U0001F600"},
        {"1\xff" "2",                            u"1\uFFFD2"},           // no lead byte
        {"\xe2\x88" "5",                         u"\uFFFD5"},            // cut short
        {"\xc0\xaf",                             u"\uFFFD"},             // overlong
        {"\xed\xa0\x80",                         u"\uFFFD"},             // a surrogate
        {"\xf4\x90\x80\x80",                     u"\uFFFD"},             // past U+10FFFF
    };
    // clang-format on
    for (const Case& test : CASES) EXPECT_EQ(Utf8ToUtf16(test.utf8), test.utf16) << test.utf8;
    EXPECT_EQ(Utf16ToUtf8(u"Σ√÷\U0001F600"), "\xce\xa3\xe2\x88\x9a\xc3\xb7\xf0\x9f\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"1"),
              "\xef\xbf\xbd"
              "1");
}

// The desktop window shows surface pixel (x, y) turned clockwise: the display at the surface's
// left edge lies along the top. Every window pixel maps back to the one surface pixel it shows.
TEST(PlatformWindowPoints, TurnedAndScaledPointsMapBackExactly) {
    for (bool portrait : {false, true}) {
        for (int scale : {1, 2, 3}) {
            for (int y = 0; y < SURFACE_HEIGHT; ++y) {
                for (int x = 0; x < SURFACE_WIDTH; ++x) {
                    int wx = 0, wy = 0;
                    SurfacePointToWindow(x, y, scale, portrait, wx, wy);
                    for (int dx : {0, scale - 1}) {
                        for (int dy : {0, scale - 1}) {
                            int bx = -1, by = -1;
                            ASSERT_TRUE(
                                WindowPointToSurface(wx + dx, wy + dy, scale, portrait, bx, by));
                            ASSERT_EQ(bx, x);
                            ASSERT_EQ(by, y);
                        }
                    }
                }
            }
        }
    }
    int wx = 0, wy = 0;
    SurfacePointToWindow(8, 293, 2, false, wx, wy);  // the display's bottom-left end
    EXPECT_EQ(wx, 0);
    EXPECT_EQ(wy, 16);
    SurfacePointToWindow(8, 0, 2, false, wx, wy);
    EXPECT_EQ(wx, 293 * 2);
    int x = 0, y = 0;
    EXPECT_FALSE(WindowPointToSurface(294 * 2, 0, 2, false, x, y));  // past the right edge
    EXPECT_FALSE(WindowPointToSurface(0, 240 * 2, 2, false, x, y));
    EXPECT_FALSE(WindowPointToSurface(-1, 0, 2, false, x, y));
    EXPECT_FALSE(WindowPointToSurface(240 * 2, 0, 2, true, x, y));
}

TEST(PlatformWindowPoints, OpenRefusesScalesOutOfRange) {
    WindowSetFace({RecordingProcedure, nullptr, nullptr, nullptr, nullptr});
    EXPECT_FALSE(WindowOpen(true, 0, false));
    EXPECT_FALSE(WindowOpen(true, 9, false));
}

}  // namespace
