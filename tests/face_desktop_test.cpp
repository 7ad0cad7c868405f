// The real program in a real X server: Xvfb runs a virtual screen, xdotool clicks keys on the
// calculator's scaled and turned window, Ctrl+Q closes it, and the state file it wrote holds
// the result. Skipped when Xvfb or xdotool is not installed (tools/deps.sh installs them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/key_names.h"
#include "face/key_places.h"
#include "platform/platform.h"
#include "presentation/keymap.h"
#include "store/state_file.h"
#include "tests/state_dir_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// The environment of this process with some variables replaced or added.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = name == "VELLORAN_STATE";
        for (const std::string& o : overrides)
            if (o.substr(0, o.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program with an argument vector (no shell). outFd, when not -1, becomes the child's
// descriptor childFd. Standard input is /dev/null.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int outFd = -1,
            int childFd = 1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, childFd);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program to its end and gives its standard output.
std::string RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = Spawn(args, env, fds[1]);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return out;
}

struct Finished {
    int status = -1;  // the exit code, 128 for a signal, -1 when it did not end in time
    std::string out, err;
};

// Runs a program with the given standard input and collects both outputs; a program still
// running after timeoutMs is killed.
Finished RunWithInput(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& input, int timeoutMs);

// Waits for a child to end; its exit status, or -1 when it is still running after timeoutMs.
int WaitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Looks until the test passes or the seconds have gone by: whether it passed. What a window shows
// after a key comes a moment later, and later still on a loaded machine.
template <typename Test>
bool Within(int seconds, Test test) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (test()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 3000) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

Finished RunWithInput(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& input, int timeoutMs) {
    const fs::path files =
        fs::path(testing::TempDir()) / ("velloran_run_" + std::to_string(getpid()));
    fs::create_directories(files);
    std::ofstream(files / "in") << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (files / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (files / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (files / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argStrings = args, envStrings = env;
    std::vector<char*> argv = Pointers(argStrings), envp = Pointers(envStrings);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (pid > 0) {
        finished.status = WaitExit(pid, timeoutMs);
        if (finished.status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    auto read = [&](const char* name) {
        std::ifstream in(files / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    finished.out = read("out");
    finished.err = read("err");
    fs::remove_all(files);
    return finished;
}

// This process's environment without a display, a video driver, a state file or a runtime
// directory.
std::vector<std::string> EnvironmentWithoutDisplay() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e, name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
            name != "VELLORAN_STATE" && name != "XDG_RUNTIME_DIR")
            env.push_back(entry);
    }
    return env;
}

// Without a display the program says so and reads its keys from standard input, also where
// SDL would fall back to a window in memory that nobody sees.
TEST(DesktopWithoutDisplay, ReadsKeysFromStandardInputAndEnds) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("velloran_nodisplay_" + std::to_string(getpid()));
    fs::create_directories(dir / "run");
    for (const char* driver : {"", "offscreen", "dummy"}) {
        std::vector<std::string> env = EnvironmentWithoutDisplay();
        env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
        if (driver[0]) env.push_back(std::string("SDL_VIDEODRIVER=") + driver);
        Finished run = RunWithInput({VELLORAN_BINARY, "--state", (dir / "state").string()}, env,
                                    "2 ENTER 3 +\n", 20000);
        EXPECT_EQ(run.status, 0) << "driver '" << driver << "'";
        EXPECT_EQ(run.out, "5.00\n") << "driver '" << driver << "'";
        EXPECT_NE(run.err.find("no window"), std::string::npos) << run.err;
    }
    // A driver chosen in the environment is named as the cause, whatever DISPLAY says.
    std::vector<std::string> env = EnvironmentWithoutDisplay();
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("DISPLAY=:987");
    // With a display named SDL asks D-Bus, whose library keeps memory to the end.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::erase_if(env,
                  [](const std::string& entry) { return entry.rfind("ASAN_OPTIONS=", 0) == 0; });
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    Finished run = RunWithInput({VELLORAN_BINARY, "--state", (dir / "state").string()}, env,
                                "7 ENTER\n", 20000);
    EXPECT_EQ(run.out, "7.00\n");
    EXPECT_NE(run.err.find("velloran: no window can be opened here (SDL_VIDEODRIVER=dummy picks "
                           "the driver dummy, which shows no window); reading keys from "
                           "standard input\n"),
              std::string::npos)
        << run.err;
    fs::remove_all(dir);
}

// As in an SSH session: no display and no runtime directory. Standard error holds the
// calculator's own line and nothing from the display probes.
TEST(DesktopWithoutDisplay, SaysWhyInOneLineOfItsOwn) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("velloran_nodisplay_ssh_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> env = EnvironmentWithoutDisplay();
    Finished run = RunWithInput({VELLORAN_BINARY, "--state", (dir / "state").string()}, env,
                                "7 ENTER\n", 20000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "7.00\n");
    EXPECT_EQ(run.err,
              "velloran: no window can be opened here (no display is set); reading keys from "
              "standard input\n");
    fs::remove_all(dir);
}

// A program given to load is saved in the state file, as a window would save it, and the keys
// read in the window's place run it; what they do is not saved.
TEST(DesktopWithoutDisplay, KeysRunTheProgramGivenToLoad) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("velloran_nodisplay_load_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream listing(dir / "square.txt");
        listing << "001  ENTER\n002  ×\n";
    }
    const std::vector<std::string> env = EnvironmentWithoutDisplay();
    const std::string state = (dir / "state").string();
    Finished run = RunWithInput(
        {VELLORAN_BINARY, "--state", state, "--load-program", (dir / "square.txt").string()}, env,
        "7 STO 1 R/S\n", 20000);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "49.00\n");
    run = RunWithInput({VELLORAN_BINARY, "--batch", "--state", state, "--value", "RCL", "1"}, env,
                       "", 20000);
    EXPECT_EQ(run.out, "0\n");  // R1 as the default machine has it
    run = RunWithInput({VELLORAN_BINARY, "--batch", "--state", state, "--list"}, env, "", 20000);
    EXPECT_EQ(run.out, "001  ENTER\n002  ×\n");
    fs::remove_all(dir);
}

class FaceDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        dir_ = fs::path(testing::TempDir()) / ("velloran_desktop_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        // Many of these tests start their X servers side by side; one that gave its number
        // but takes no client is replaced by a new one.
        for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) StartXvfb();
        ASSERT_FALSE(display_.empty()) << "no X server could be started";
    }

    // Starts Xvfb, which picks a free display and writes its number to the pipe, and waits
    // until the display answers a client; display_ stays empty when it does not.
    void StartXvfb() {
        Stop(xvfb_);
        xvfb_ = -1;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The screen is kept in a file as well (-fbdir), for the tests that look at it. Without
        // -noreset the server starts afresh whenever its last client leaves, and drops a client
        // that connects meanwhile: a calculator starting while an xdotool call ends would find
        // no display.
        xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen_, "-nolisten", "tcp",
                       "-noreset", "-fbdir", dir_.string()},
                      Environment({}), fds[1], 3);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (xvfb_ <= 0 || number.empty()) return;
        display_ = ":" + number;
        for (int tries = 0; tries < 100; ++tries) {
            if (!Xdotool({"getdisplaygeometry"}).empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "Xvfb on %s does not answer; starting another\n", display_.c_str());
        display_.clear();
    }

    void TearDown() override {
        Stop(calculator_);
        Stop(xvfb_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // In a sanitizer build the program is not checked for leaks: what the X and D-Bus client
    // libraries keep at exit is not the calculator's, and the headless tests check its own.
    std::vector<std::string> XEnvironment() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
        std::vector<std::string> overrides = {
            "DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=" + asanOptions};
        overrides.insert(overrides.end(), extraEnvironment_.begin(), extraEnvironment_.end());
        return Environment(overrides);
    }

    std::string Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return RunToEnd(args, XEnvironment());
    }

    // The calculator's window, once it is shown.
    std::string FindWindow() {
        for (int tries = 0; tries < 200; ++tries) {
            // A calculator that has ended shows no window.
            if (calculator_ > 0) {
                siginfo_t info{};
                if (waitid(P_PID, calculator_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == calculator_)
                    return "";
            }
            std::string found = Xdotool({"search", "--onlyvisible", "--name", "^Velloran$"});
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    // Starts the calculator on a fresh state file and waits for its window.
    std::string StartCalculator(int scale, bool portrait,
                                const std::string& program = VELLORAN_BINARY) {
        scale_ = scale;
        portrait_ = portrait;
        std::vector<std::string> args = {program, "--state", StatePath().string(), "--scale",
                                         std::to_string(scale)};
        if (portrait) args.push_back("--portrait");
        args.insert(args.end(), extraArguments_.begin(), extraArguments_.end());
        calculator_ = Spawn(args, XEnvironment());
        return calculator_ > 0 ? FindWindow() : "";
    }

    fs::path StatePath() const { return dir_ / "velloran150"; }

    // The bytes of a state file (the calculator's own by default).
    std::string ReadState(const fs::path& path = {}) const {
        std::ifstream file(path.empty() ? StatePath() : path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    // The window's size as "WIDTHxHEIGHT".
    std::string WindowSize(const std::string& window) {
        std::istringstream geometry(Xdotool({"getwindowgeometry", "--shell", window}));
        std::string line, width, height;
        while (std::getline(geometry, line)) {
            if (line.rfind("WIDTH=", 0) == 0) width = line.substr(6);
            if (line.rfind("HEIGHT=", 0) == 0) height = line.substr(7);
        }
        return width + "x" + height;
    }

    // Gives the window the keyboard and waits until it has it (a key sent before would go
    // elsewhere).
    void FocusWindow(const std::string& window) {
        for (int tries = 0; tries < 100; ++tries) {
            Xdotool({"windowfocus", window});
            std::string focused = Xdotool({"getwindowfocus"});
            if (focused.substr(0, focused.find('\n')) == window) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the window did not get the keyboard";
    }

    // The window's place on the screen.
    void WindowPosition(const std::string& window, int& x, int& y) {
        std::istringstream geometry(Xdotool({"getwindowgeometry", "--shell", window}));
        std::string line;
        x = y = 0;
        while (std::getline(geometry, line)) {
            if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
        }
    }

    // The screen as Xvfb keeps it in its XWD file: a header of 32-bit big-endian fields (its
    // size first, bytes per line at 12, the number of colours at 19), the window name, the
    // colours (12 bytes each), then 32-bit pixels, least significant byte first.
    struct Screen {
        std::string bytes;
        size_t pixels = 0, bytesPerLine = 0;
        uint32_t Field(int index) const {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * index;
            return (uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        }
        uint32_t Pixel(int x, int y) const {  // 0xRRGGBB
            const size_t at = pixels + static_cast<size_t>(y) * bytesPerLine + 4 * x;
            if (at + 4 > bytes.size()) return 0;
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
            return (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
        }
    };
    Screen ReadScreen() {
        std::ifstream in(dir_ / "Xvfb_screen0", std::ios::binary | std::ios::ate);
        Screen screen;
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        screen.bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
        in.seekg(0);
        in.read(screen.bytes.data(), static_cast<std::streamsize>(screen.bytes.size()));
        screen.bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (screen.bytes.size() < 100) return screen;
        screen.bytesPerLine = screen.Field(12);
        screen.pixels = screen.Field(0) + 12 * static_cast<size_t>(screen.Field(19));
        return screen;
    }

    // How many pixels of a key's top half are pure white on the screen (the map's captions).
    int WhitePixelsOnKey(const std::string& window, int index) {
        int left = 0, top = 0;
        WindowPosition(window, left, top);
        const Screen screen = ReadScreen();
        const KeyPlace& key = KEY_PLACES[index];
        int white = 0;
        for (int x = key.x; x < static_cast<int>(key.x) + 14; ++x) {
            for (int y = key.y; y < static_cast<int>(key.y) + key.height; ++y) {
                const int column = portrait_ ? x : 293 - y, row = portrait_ ? y : x;
                for (int k = 0; k < scale_ * scale_; ++k)
                    if (screen.Pixel(left + column * scale_ + k % scale_,
                                     top + row * scale_ + k / scale_) == 0xFFFFFF)
                        ++white;
            }
        }
        return white;
    }

    // How many window pixels of a rectangle of the (unturned) surface, x in [left, right) and y
    // in [top, bottom), a test accepts.
    template <typename Test>
    int PixelsIn(const std::string& window, int left, int top, int right, int bottom, Test test) {
        int windowLeft = 0, windowTop = 0;
        WindowPosition(window, windowLeft, windowTop);
        const Screen screen = ReadScreen();
        int count = 0;
        for (int x = left * scale_; x < right * scale_; ++x) {
            for (int y = top * scale_; y < bottom * scale_; ++y) {
                const int column = portrait_ ? x : 293 * scale_ + scale_ - 1 - y;
                const int row = portrait_ ? y : x;
                if (test(screen.Pixel(windowLeft + column, windowTop + row))) ++count;
            }
        }
        return count;
    }
    // The pure white pixels of the display window: a note of the window's is shown there.
    int WhiteInDisplay(const std::string& window) {
        return PixelsIn(window, 8, 14, 48, 277, [](uint32_t pixel) { return pixel == 0xFFFFFF; });
    }

    // A click at the middle of a key. Turned by 90 degrees clockwise, surface point (x, y) is
    // window pixel (293 - y, x); each surface pixel is a square of scale x scale. The X server
    // and the window take the pointer's and the keyboard's events in the order they come, so
    // the next key needs no pause; what a test looks at afterwards, it waits for.
    void ClickKey(const std::string& window, const std::string& token) {
        int index = KeyIndexFromToken(token);
        ASSERT_GE(index, 0) << token;
        // A fresh state file: the face is not turned by 180 degrees.
        const KeyPlace& key = KEY_PLACES[index];
        const int x = static_cast<int>(key.x) + key.width / 2;
        const int y = static_cast<int>(key.y) + key.height / 2;
        const int column = portrait_ ? x : 293 - y, row = portrait_ ? y : x;
        Xdotool({"mousemove", "--window", window, std::to_string(column * scale_ + scale_ / 2),
                 std::to_string(row * scale_ + scale_ / 2)});
        Xdotool({"click", "1"});
    }

    // Keys of the physical keyboard, by their X key names. SDL takes a key's release followed
    // within 2 ms by a press of the same key code for the keyboard repeating the key, and drops
    // that press (xdotool types the characters its keyboard lacks on one spare key code): each
    // xdotool run ends on a round trip to the server, and the pause after it keeps the next
    // press apart by the server's clock. A time that has to pass: no event tells it.
    void TypeKeys(const std::string& window, const std::vector<std::string>& keys) {
        FocusWindow(window);
        for (const std::string& key : keys) {
            Xdotool({"key", key});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Ctrl+Q as OFF: the window closes and the state is written. Gives X from the state file.
    double CloseAndReadX(const std::string& window) {
        FocusWindow(window);
        Xdotool({"key", "ctrl+q"});
        const int status = WaitExit(calculator_, 10000);
        if (status != -1) calculator_ = -1;
        EXPECT_EQ(status, 0) << "the calculator did not end after Ctrl+Q";
        std::ifstream file(StatePath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 656u) << "no complete state file";
        double x = -1;
        if (bytes.size() >= 656) std::memcpy(&x, &bytes[104], sizeof x);  // X in the stack block
        return x;
    }

    fs::path dir_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t calculator_ = -1;
    int scale_ = 2;
    bool portrait_ = false;
    std::vector<std::string> extraEnvironment_;  // for the calculator and xdotool
    std::vector<std::string> extraArguments_;    // for the calculator started by StartCalculator
    std::string screen_ = "800x600x24";          // the virtual screen's size
};

// A screen of 1920 x 1080: two thirds of it take a window of scale 3 (882 x 720).
class FaceDesktopLargeScreen : public FaceDesktop {
protected:
    FaceDesktopLargeScreen() { screen_ = "1920x1080x24"; }

    // The calculator without --scale.
    std::string StartUnscaled() {
        calculator_ = Spawn({VELLORAN_BINARY, "--state", StatePath().string()}, XEnvironment());
        return calculator_ > 0 ? FindWindow() : "";
    }

    // The window's size once it is the one expected (a resize takes a moment).
    std::string WindowSizeBecoming(const std::string& window, const std::string& expected) {
        std::string size;
        for (int tries = 0; tries < 60 && size != expected; ++tries) {
            size = WindowSize(window);
            if (size != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return size;
    }
};

TEST_F(FaceDesktop, ClickedKeysAddUpAndClosingSavesTheState) {
    const std::string window = StartCalculator(2, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    EXPECT_EQ(WindowSize(window), "588x480");  // turned: the long side lies across
    for (const char* key : {"2", "ENTER", "3", "+"}) ClickKey(window, key);
    EXPECT_EQ(CloseAndReadX(window), 5);
}

// The window shows, pixel for pixel, what a screenshot of the same keys shows: each frame
// passes on only the rows that changed, and what it keeps from the frames before is right.
TEST_F(FaceDesktop, TheWindowShowsWhatAScreenshotOfTheSameKeysShows) {
    const std::string window = StartCalculator(1, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    const std::vector<std::string> keys = {"1", "2", "ENTER", "3", "+", "5", "CHS", "x<>y"};
    for (const std::string& key : keys) ClickKey(window, key);
    Xdotool({"mousemove", "--window", window, "0", "0"});
    const fs::path shot = dir_ / "shot.png";
    std::vector<std::string> batch = {VELLORAN_BINARY, "--batch", "--screenshot", shot.string()};
    batch.insert(batch.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunWithInput(batch, Environment({}), "", 20000).status, 0);
    ImagePtr picture(ImageFromPng(shot.string()));
    ASSERT_TRUE(picture);
    ASSERT_EQ(ImageWidth(picture.get()), 294);  // turned as the window shows it
    int left = 0, top = 0;
    WindowPosition(window, left, top);
    // The window has shown the last key once it agrees with the picture (within a few seconds).
    int differences = 0;
    Within(10, [&] {
        const Screen screen = ReadScreen();
        differences = 0;
        for (int y = 0; y < ImageHeight(picture.get()); ++y) {
            for (int x = 0; x < ImageWidth(picture.get()); ++x) {
                const PixelColor color = ImagePixel(picture.get(), x, y);  // 0x00BBGGRR
                const uint32_t rgb =
                    ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
                if (screen.Pixel(left + x, top + y) != rgb) ++differences;
            }
        }
        return differences == 0;
    });
    EXPECT_EQ(differences, 0);
}

// The title names the error shown and its meaning while the display says "Error 0".
TEST_F(FaceDesktop, TheTitleNamesTheErrorShownAndItsMeaning) {
    const std::string window = StartCalculator(1, true);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    auto titleBecoming = [&](const std::string& expected) {
        std::string title;
        for (int tries = 0; tries < 100 && title != expected; ++tries) {
            title = Xdotool({"getwindowname", window});
            if (title != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return title;
    };
    for (const char* key : {"5", "ENTER", "0", "/"}) ClickKey(window, key);
    EXPECT_EQ(titleBecoming("Velloran - Error 0: improper math\n"),
              "Velloran - Error 0: improper math\n");
    ClickKey(window, "CLx");  // clears the message
    EXPECT_EQ(titleBecoming("Velloran\n"), "Velloran\n");
}

// Calculators on two state files run side by side; a second start on one of them ends at once
// with exit code 0 and says why.
TEST_F(FaceDesktop, OneCalculatorPerStateFile) {
    ASSERT_FALSE(StartCalculator(1, true).empty()) << "the first window did not appear";
    const std::string other = (dir_ / "other").string();
    pid_t second = Spawn({VELLORAN_BINARY, "--state", other, "--scale", "1"}, XEnvironment());
    ASSERT_GT(second, 0);
    std::string found;
    for (int tries = 0; tries < 200; ++tries) {
        found = Xdotool({"search", "--onlyvisible", "--name", "^Velloran$"});
        if (std::count(found.begin(), found.end(), '\n') == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 2) << "two windows: " << found;

    Finished again = RunWithInput({VELLORAN_BINARY, "--state", other}, XEnvironment(), "", 10000);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.err.find("running already"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find(other), std::string::npos) << again.err;
    EXPECT_EQ(WaitExit(second, 0), -1) << "the calculator on the other file ended";
    Stop(second);
}

TEST_F(FaceDesktop, ThePhysicalKeyboardPressesTheKeysOfAnUnturnedWindow) {
    const std::string window = StartCalculator(1, true);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    EXPECT_EQ(WindowSize(window), "240x294");
    TypeKeys(window, {"6", "Return", "7", "asterisk", "1", "BackSpace", "Escape", "4", "minus"});
    ClickKey(window, "2");
    ClickKey(window, "+");
    EXPECT_EQ(CloseAndReadX(window), 40);  // 42 - 4 + 2: Escape was CLx, BackSpace took the 1
    // The window's lock files and socket went with it.
    for (const auto& entry : fs::directory_iterator(dir_ / "run"))
        EXPECT_NE(entry.path().filename().string().rfind("velloran-", 0), 0u) << entry.path();
}

// Ctrl+Z and Ctrl+Y in the real window: 6 ENTER 7 x, the x and the 7 taken back, both put
// back, then the x taken back again: 7 is left. Ctrl+T widens the window by the tape beside the
// face, and the tape is kept beside the state file when the window closes.
TEST_F(FaceDesktop, CtrlZAndCtrlYUndoAndRedoAndCtrlTShowsTheTape) {
    const std::string window = StartCalculator(1, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    TypeKeys(window, {"6", "Return", "7", "asterisk", "ctrl+z", "ctrl+z", "ctrl+y", "ctrl+shift+z",
                      "ctrl+z"});
    const auto SizeBecoming = [&](const std::string& expected) {
        std::string size;
        for (int tries = 0; tries < 60 && size != expected; ++tries) {
            size = WindowSize(window);
            if (size != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return size;
    };
    TypeKeys(window, {"ctrl+t"});
    EXPECT_EQ(SizeBecoming("564x240"), "564x240");  // 294 and the panel's 270
    TypeKeys(window, {"ctrl+t"});
    EXPECT_EQ(SizeBecoming("294x240"), "294x240");
    // Ctrl+Shift+S saves the tape as text beside the state file and says so in a note.
    EXPECT_EQ(WhiteInDisplay(window), 0);
    TypeKeys(window, {"ctrl+shift+s"});
    int white = 0;
    for (int tries = 0; tries < 50 && white == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        white = WhiteInDisplay(window);
    }
    EXPECT_GT(white, 5000) << "no note that the tape was saved";
    {
        std::ifstream saved(StatePath().string() + ".tape.txt");
        const std::string text((std::istreambuf_iterator<char>(saved)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(text.rfind("6 ENTER\n7 \u00d7 \u2192 42.00\nundo \u2192 7\n", 0), 0u) << text;
        EXPECT_EQ(text.find("velloran tape"), std::string::npos) << text;
        EXPECT_EQ(fs::status(StatePath().string() + ".tape.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(CloseAndReadX(window), 7);
    std::ifstream tape(StatePath().string() + ".tape");
    std::string text((std::istreambuf_iterator<char>(tape)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("7 \u00d7 \u2192 42.00\nundo \u2192 7\nundo \u2192 6.00\n"
                        "redo \u2192 7\nredo \u2192 42.00\nundo \u2192 7\n"),
              std::string::npos)
        << text;
}

// Each panel as the real window shows it beside the face, pixel for pixel against its
// reference picture in tests/data (VELLORAN_UPDATE_REFERENCES=1 writes this build's): the tape,
// the schedule and the TVM diagram of a mortgage, then the diagram of a few cash flows, opened
// and turned by Ctrl+T, Ctrl+A, Ctrl+D.
TEST_F(FaceDesktop, ThePanelsInTheWindowAreTheirReferencePictures) {
    const std::string window = StartCalculator(1, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    TypeKeys(window, {"f", "2", "3", "0", "g", "n", "6", "period", "5",       "g", "i",
                      "3", "0", "0", "0", "0", "0", "v", "0",      "shift+f", "p"});
    Xdotool({"mousemove", "799", "599"});  // the pointer away from the window
    // The window's pixels once two looks a little apart agree and differ from the panel shown
    // before (the keys that change it take a moment: until then the window shows that one).
    const auto Shown = [&](const Image* before) {
        int left = 0, top = 0;
        ImagePtr last;
        for (int tries = 0; tries < 60; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            WindowPosition(window, left, top);
            const Screen screen = ReadScreen();
            ImagePtr shot(ImageCreateDirect(564, 240));
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 564; ++x) {
                    const uint32_t rgb = screen.Pixel(left + x, top + y);
                    const PixelColor color =
                        ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
                    FillRect(shot.get(), x, y, x + 1, y + 1, color);
                }
            const auto Same = [&](const Image* other) {
                if (!other) return false;
                for (int y = 0; y < 240; ++y)
                    for (int x = 0; x < 564; ++x)
                        if (ImagePixel(shot.get(), x, y) != ImagePixel(other, x, y)) return false;
                return true;
            };
            if (Same(last.get()) && !Same(before)) return shot;
            last = std::move(shot);
        }
        return last;
    };
    // Before the cash flows' diagram: CF0 -1,000, CFj 300 four times, at i 10 %.
    const std::vector<std::string> flows = {"1", "0", "0",       "0", "underscore", "g",
                                            "v", "3", "0",       "0", "g",          "p",
                                            "4", "g", "shift+f", "1", "0",          "i"};
    const struct {
        std::vector<std::string> keys;
        const char* name;
    } panels[] = {{{"ctrl+t"}, "tape"},
                  {{"ctrl+a"}, "schedule"},
                  {{"ctrl+d"}, "tvm"},
                  {[&] {
                       std::vector<std::string> keys = flows;
                       keys.push_back("ctrl+d");
                       return keys;
                   }(),
                   "cf"}};
    const char* update = std::getenv("VELLORAN_UPDATE_REFERENCES");
    std::vector<ImagePtr> shots;
    for (const auto& panel : panels) {
        TypeKeys(window, panel.keys);
        std::string size;
        for (int tries = 0; tries < 60 && size != "564x240"; ++tries) {
            size = WindowSize(window);
            if (size != "564x240") std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(size, "564x240") << panel.name;
        shots.push_back(Shown(shots.empty() ? nullptr : shots.back().get()));
        const Image* shot = shots.back().get();
        ASSERT_NE(shot, nullptr);
        const std::string reference =
            std::string(VELLORAN_TEST_DATA) + "/window_panel_" + panel.name + ".png";
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(WritePng(shot, reference));
            continue;
        }
        const ImagePtr expected(ImageFromPng(reference));
        ASSERT_NE(expected, nullptr) << "no reference " << reference;
        long differing = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 564; ++x)
                if (ImagePixel(shot, x, y) != ImagePixel(expected.get(), x, y)) ++differing;
        if (differing != 0) {
            const fs::path actual = dir_ / (std::string("window_panel_") + panel.name + ".png");
            WritePng(shot, actual.string());
            const fs::path kept =
                fs::temp_directory_path() / (std::string("window_panel_") + panel.name + "_" +
                                             std::to_string(getpid()) + ".png");
            fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
            ADD_FAILURE() << differing << " pixels of the " << panel.name
                          << " panel differ; this window's picture is " << kept;
        }
    }
    TypeKeys(window, {"ctrl+d"});
    EXPECT_EQ(CloseAndReadX(window), 10);
}

// Where two state files part: the sizes and the first byte that differs.
std::string Difference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           " bytes, first apart at " + std::to_string(at);
}

// Every keyboard key of the map presses its face key. The keys are pressed in program mode,
// where each face key leaves its own program line, and the state file the window writes must
// be the one it writes when the same face keys are clicked, and the one batch mode writes.
TEST_F(FaceDesktop, EveryKeyOfTheKeyboardMapPressesItsFaceKey) {
    std::vector<std::string> typed = {"f", "r"}, tokens = {"f", "R/S"};  // program mode
    // The keys as the program lists them for scripts.
    const std::string listed = RunToEnd({VELLORAN_BINARY, "--keys"}, Environment({}));
    EXPECT_EQ(listed, KeyboardMapListing());
    std::istringstream listing(listed);
    std::string line;
    int pairs = 0;
    while (std::getline(listing, line)) {
        const std::string token = line.substr(0, line.find('\t'));
        std::istringstream keys(line.substr(line.find('\t') + 1));
        std::string key;
        while (std::getline(keys, key, ',')) {
            typed.push_back(key);
            tokens.push_back(token);
            ++pairs;
            // Prefixes and storage keys take a digit, so that the next key stands alone.
            if (token == "f" || token == "g" || token == "STO" || token == "RCL") {
                typed.push_back("1");
                tokens.push_back("1");
            }
        }
    }
    EXPECT_GE(pairs, 39);

    const std::string window = StartCalculator(1, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    TypeKeys(window, typed);
    CloseAndReadX(window);  // Ctrl+Q comes after the keys
    const std::string windowState = ReadState();

    // The same face keys clicked, in one run of xdotool.
    fs::remove(StatePath());
    const std::string clicked = StartCalculator(1, false);
    ASSERT_FALSE(clicked.empty()) << "the calculator's window did not appear again";
    std::vector<std::string> clicks;
    for (const std::string& token : tokens) {
        const KeyPlace& key = KEY_PLACES[KeyIndexFromToken(token)];
        const int x = static_cast<int>(key.x) + key.width / 2;
        const int y = static_cast<int>(key.y) + key.height / 2;
        clicks.insert(clicks.end(), {"mousemove", "--window", clicked, std::to_string(293 - y),
                                     std::to_string(x), "click", "--delay", "0", "1"});
    }
    Xdotool(clicks);
    CloseAndReadX(clicked);
    const std::string clickedState = ReadState();
    EXPECT_TRUE(windowState == clickedState)
        << "typing and clicking left different states: " << Difference(windowState, clickedState);

    const fs::path batchState = dir_ / "batch150";
    std::vector<std::string> batch = {VELLORAN_BINARY, "--batch", "--state", batchState.string()};
    batch.insert(batch.end(), tokens.begin(), tokens.end());
    RunToEnd(batch, Environment({}));
    const std::string expected = ReadState(batchState);
    ASSERT_GT(expected.size(), STATE_FIXED_SIZE + 4 * 40) << "batch mode left no program";
    EXPECT_TRUE(windowState == expected)
        << "the window's state differs from batch mode's: " << Difference(windowState, expected);
}

// While Alt is held every face key shows its keyboard key on a white band; let go, the face
// is as before.
TEST_F(FaceDesktop, HoldingAltShowsTheKeyboardMap) {
    const std::string window = StartCalculator(2, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    FocusWindow(window);
    const auto noCaptions = [&] {
        return WhitePixelsOnKey(window, KeyIndexFromToken("n")) == 0 &&
               WhitePixelsOnKey(window, KeyIndexFromToken("ENTER")) == 0;
    };
    Within(5, noCaptions);
    EXPECT_EQ(WhitePixelsOnKey(window, KeyIndexFromToken("n")), 0);
    Xdotool({"keydown", "alt"});
    Within(5, [&] { return WhitePixelsOnKey(window, KeyIndexFromToken("n")) > 100; });
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (KeyboardKeysOf(index).empty()) continue;
        EXPECT_GT(WhitePixelsOnKey(window, index), 100) << "key " << KeyToken(index);
    }
    // ENTER, two keys tall with its letters one below the other, has its whole top face under
    // its caption: no letter of its label peeks out beside it. The key's cap is a grey with a
    // touch of blue, the caption black on white.
    const KeyPlace& enter = KEY_PLACES[ENTER_INDEX];
    EXPECT_EQ(PixelsIn(window, enter.x + 3, enter.y + 3, enter.x + enter.width - 13,
                       enter.y + enter.height - 3,
                       [](uint32_t pixel) { return (pixel & 0xFF) >= ((pixel >> 16) & 0xFF) + 3; }),
              0)
        << "a part of ENTER's label shows beside its caption";
    Xdotool({"keyup", "alt"});
    Within(5, noCaptions);
    EXPECT_EQ(WhitePixelsOnKey(window, KeyIndexFromToken("n")), 0);
    EXPECT_EQ(WhitePixelsOnKey(window, KeyIndexFromToken("ENTER")), 0);
    CloseAndReadX(window);
}

// Without --scale the window takes the largest scale that fits two thirds of the screen;
// Ctrl++ and Ctrl+- change it while it runs, clicks land on the keys at every scale, and the
// scale last chosen is the next start's.
TEST_F(FaceDesktopLargeScreen, TheScaleFitsTheScreenChangesLiveAndIsKept) {
    std::string window = StartUnscaled();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    EXPECT_EQ(WindowSize(window), "882x720");
    scale_ = 3;
    ClickKey(window, "7");
    FocusWindow(window);
    Xdotool({"key", "ctrl+plus"});
    EXPECT_EQ(WindowSizeBecoming(window, "1176x960"), "1176x960");
    scale_ = 4;
    ClickKey(window, "ENTER");
    FocusWindow(window);
    Xdotool({"key", "ctrl+minus", "ctrl+minus"});
    EXPECT_EQ(WindowSizeBecoming(window, "588x480"), "588x480");
    scale_ = 2;
    ClickKey(window, "6");
    ClickKey(window, "*");
    EXPECT_EQ(CloseAndReadX(window), 42);

    std::ifstream settings(StatePath().string() + ".window");
    std::string kept;
    std::getline(settings, kept);
    EXPECT_EQ(kept, "scale 2");
    window = StartUnscaled();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear again";
    EXPECT_EQ(WindowSize(window), "588x480");
    CloseAndReadX(window);
}

// Ctrl++ stops at the largest scale whose window fits the screen, keeps the window on it and says
// so in the window until the next key: at 1920 x 1080 that is scale 4 (1176 x 960).
TEST_F(FaceDesktopLargeScreen, CtrlPlusStopsAtTheLargestScaleThatFitsAndSaysSo) {
    std::string window = StartCalculator(3, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    FocusWindow(window);
    Xdotool({"key", "ctrl+plus"});
    EXPECT_EQ(WindowSizeBecoming(window, "1176x960"), "1176x960");
    scale_ = 4;
    int x = 0, y = 0;
    WindowPosition(window, x, y);
    EXPECT_LE(y + 960, 1080) << "the grown window reaches past the screen's lower edge";
    EXPECT_EQ(WhiteInDisplay(window), 0);
    Xdotool({"key", "ctrl+plus"});
    // The note shows that the window has taken the key: its size is then the one it keeps.
    Within(5, [&] { return WhiteInDisplay(window) > 5000; });
    EXPECT_EQ(WindowSize(window), "1176x960");
    EXPECT_GT(WhiteInDisplay(window), 5000) << "no note that the window is as large as it gets";
    TypeKeys(window, {"7"});
    Within(5, [&] { return WhiteInDisplay(window) == 0; });
    EXPECT_EQ(WhiteInDisplay(window), 0) << "the note stays after a key";
    EXPECT_EQ(CloseAndReadX(window), 7);  // the key still acted
}

// The register windows close with Escape and with RCL's key, as g RCL opens them, and neither
// reaches the calculator there: Escape does not clear X.
TEST_F(FaceDesktop, EscapeAndTheRclKeyCloseTheRegisterWindows) {
    const std::string window = StartCalculator(1, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    const KeyPlace& n = KEY_PLACES[KeyIndexFromToken("n")];
    // The information panel is the display's colour where the face has the n key: whether it
    // is shown as wanted within a few seconds.
    auto panelIs = [&](bool wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const bool shown = PixelsIn(window, n.x, n.y, n.x + n.width, n.y + n.height,
                                        [](uint32_t pixel) { return pixel == 0xFFFFE4; }) > 300;
            if (shown == wanted || std::chrono::steady_clock::now() > end) return shown == wanted;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    TypeKeys(window, {"4", "2", "Return"});
    EXPECT_TRUE(panelIs(false));
    for (const char* closer : {"Escape", "l"}) {
        TypeKeys(window, {"g", "l"});
        EXPECT_TRUE(panelIs(true)) << "g RCL did not open the register windows";
        TypeKeys(window, {closer});
        EXPECT_TRUE(panelIs(false)) << closer << " did not close the register windows";
    }
    EXPECT_EQ(CloseAndReadX(window), 42);
}

// The stack window names its lines T, Z and Y before the values.
TEST_F(FaceDesktop, TheStackWindowNamesTZAndY) {
    const std::string window = StartCalculator(2, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    // Ink of the names, where T, Z and Y stand before their values (surface x 9 to 45, y 93 to
    // 101): anything darker than the display window there, once it is as wanted or a few
    // seconds have passed.
    auto namesInk = [&](bool shown) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const int ink = PixelsIn(window, 9, 93, 46, 101, [](uint32_t pixel) {
                return ((pixel >> 16) & 0xFF) < 200 && ((pixel >> 8) & 0xFF) < 200;
            });
            if ((shown ? ink > 30 : ink == 0) || std::chrono::steady_clock::now() > end) return ink;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    TypeKeys(window, {"3", "Return", "4", "Return", "5", "Return"});
    EXPECT_EQ(namesInk(false), 0);
    TypeKeys(window, {"1", "2", "l", "g", "slash"});  // 12 RCL g divide: the stack window on
    const int ink = namesInk(true);
    EXPECT_GT(ink, 30) << "the stack window shows no names";
    TypeKeys(window, {"1", "2", "l", "g", "slash"});
    EXPECT_EQ(namesInk(false), 0) << "the names stay without the stack window";

    CloseAndReadX(window);
}

// F1 where the guide cannot be opened (the opener fails, or there is none) says in the window
// where the guide is, until the next key.
TEST_F(FaceDesktop, F1WithoutAWayToOpenTheGuideSaysInTheWindowWhereItIs) {
    const fs::path opener = dir_ / "failing";
    fs::create_directories(opener);
    std::ofstream(opener / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    for (const fs::path& path : {opener, dir_ / "nothing"}) {
        extraEnvironment_ = {"PATH=" + path.string()};
        const std::string window = StartCalculator(2, false);
        ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
        Within(5, [&] { return WhiteInDisplay(window) == 0; });
        EXPECT_EQ(WhiteInDisplay(window), 0);
        TypeKeys(window, {"F1"});
        int white = 0;
        Within(5, [&] { return (white = WhiteInDisplay(window)) > 5000; });
        EXPECT_GT(white, 5000) << "no note in the window with " << path;
        TypeKeys(window, {"5"});
        Within(5, [&] { return WhiteInDisplay(window) == 0; });
        EXPECT_EQ(WhiteInDisplay(window), 0) << "the note stays after a key";
        EXPECT_EQ(CloseAndReadX(window), 5);
        fs::remove(StatePath());
    }
}

// The window starts with the program of --load-program. In program mode Ctrl+C copies it as a
// listing and, after CLEAR PRGM, Ctrl+V puts it back: the state file holds its two lines again.
TEST_F(FaceDesktop, AProgramLoadedAtTheStartCopiesAndPastesInProgramMode) {
    std::ofstream(dir_ / "add1.txt") << "# adds 1\n001  1\n002  +\n";
    scale_ = 1;
    portrait_ = true;
    calculator_ = Spawn({VELLORAN_BINARY, "--state", StatePath().string(), "--scale", "1",
                         "--portrait", "--load-program", (dir_ / "add1.txt").string()},
                        XEnvironment());
    const std::string window = calculator_ > 0 ? FindWindow() : "";
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    for (const char* key : {"f", "R/S"}) ClickKey(window, key);
    TypeKeys(window, {"ctrl+c"});
    for (const char* key : {"f", "RDN"}) ClickKey(window, key);  // CLEAR PRGM
    TypeKeys(window, {"ctrl+v"});
    CloseAndReadX(window);
    std::ifstream file(StatePath(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 656u + 2 * 4) << "not the two lines of the program";
    int32_t keycodes[2];
    std::memcpy(keycodes, &bytes[656], sizeof keycodes);
    EXPECT_EQ(keycodes[0], 2300);  // 1
    EXPECT_EQ(keycodes[1], 3000);  // +
}

// A program installed under some prefix (the command in bin, the window program it starts in
// libexec/velloran) opens the guide installed beside it, whatever prefix the build was set up
// for. A stand-in opener on the PATH writes down the address it is given.
TEST_F(FaceDesktop, F1OpensTheGuideInstalledBesideTheProgram) {
    const fs::path prefix = dir_ / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "libexec/velloran");
    fs::create_directories(prefix / "share/doc/velloran");
    fs::copy_file(VELLORAN_BINARY, prefix / "bin/velloran");
    fs::copy_file(VELLORAN_WINDOW_BINARY, prefix / "libexec/velloran/velloran-window");
    std::ofstream(prefix / "share/doc/velloran/Velloran.htm") << "<h1 id=\"Main_Contents\"></h1>\n";
    const fs::path opener = dir_ / "opener";
    fs::create_directories(opener);
    const fs::path record = dir_ / "opened";
    std::ofstream(opener / "xdg-open") << "#!/bin/sh\necho \"$1\" > '" << record.string() << "'\n";
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    extraEnvironment_ = {"PATH=" + opener.string() + ":" + (path ? path : "/usr/bin:/bin")};

    const std::string window = StartCalculator(1, true, (prefix / "bin/velloran").string());
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    TypeKeys(window, {"F1"});
    std::string opened;
    for (int tries = 0; tries < 100 && opened.empty(); ++tries) {
        std::ifstream in(record);
        std::getline(in, opened);
        if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(opened,
              "file://" + (prefix / "share/doc/velloran/Velloran.htm").string() + "#Main_Contents");
    CloseAndReadX(window);
}

}  // namespace

// ---------------------------------------------------------------- continuous saving

namespace {

// X as the state file holds it, or -1 when the file is not complete.
// A number of a saved state: X at 104, R1 at 416 (-1 without a whole file).
double SavedNumber(const fs::path& file, size_t offset) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double x = -1;
    if (bytes.size() >= 656) std::memcpy(&x, &bytes[offset], sizeof x);
    return x;
}
double SavedX(const fs::path& file) { return SavedNumber(file, 104); }
double SavedR1(const fs::path& file) { return SavedNumber(file, 416); }

class FaceDesktopSaving : public FaceDesktop {
protected:
    // 7 ENTER 8 +: X becomes 15, waited for until the continuous save holds it.
    std::string StartAndAdd() {
        const std::string window = StartCalculator(1, true);
        if (window.empty()) return window;
        for (const char* key : {"7", "ENTER", "8", "+"}) ClickKey(window, key);
        // A loaded machine (a sanitizer build among others) may take a while to handle the last
        // click; without this wait a slow window made an ending look as if it had lost the key.
        for (int waited = 0; waited < 5000 && SavedX(StatePath()) != 15; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return window;
    }
    // Loads a program that adds X to R1 over and over (STO + 1, GTO 001), for StartAndAdd.
    void LoadAddingProgram() {
        const fs::path listing = dir_ / "adding.txt";
        std::ofstream(listing) << "001  STO + 1\n002  GTO 001\n";
        extraArguments_ = {"--load-program", listing.string()};
    }
    // Loads a program that counts X down (1, -, GTO 001): every line changes the display line.
    void LoadCountingProgram() {
        const fs::path listing = dir_ / "counting.txt";
        std::ofstream(listing) << "001  1\n002  -\n003  GTO 001\n";
        extraArguments_ = {"--load-program", listing.string()};
    }
    // The pixels of the display line (at the left edge of the unturned face, beside the keys).
    std::vector<uint32_t> DisplayPixels(const std::string& window) {
        int left = 0, top = 0;
        WindowPosition(window, left, top);
        return DisplayPixelsAt(left, top);
    }
    // The same for a window whose place on the screen is known.
    std::vector<uint32_t> DisplayPixelsAt(int left, int top) {
        const Screen screen = ReadScreen();
        std::vector<uint32_t> pixels;
        for (int y = 14; y < 278; ++y)
            for (int x = 8; x <= 48; ++x) pixels.push_back(screen.Pixel(left + x, top + y));
        return pixels;
    }
    // R/S starts the loaded program; waits until the display has changed from X to the run's
    // "Running" (the display lies at the left edge of the unturned face, beside the keys).
    // Nothing is saved while a run goes on, so what the file holds of the run afterwards was
    // saved at the end.
    void StartRun(const std::string& window) {
        auto display = [&] { return DisplayPixels(window); };
        const std::vector<uint32_t> before = display();
        ClickKey(window, "R/S");
        for (int waited = 0; waited < 5000 && display() == before; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(display(), before) << "the run did not start";
        // A time that has to pass: a run shows nothing of its lines, so its going through some
        // of them cannot be waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The calculator has ended by itself within a few seconds, by exit and not by an abort.
    void ExpectEnded() {
        const int status = WaitExit(calculator_, 5000);
        EXPECT_NE(status, -1) << "the calculator goes on";
        EXPECT_NE(status, 128) << "the calculator ended by a signal";
        if (status != -1) calculator_ = -1;
    }
};

TEST_F(FaceDesktopSaving, AWindowKilledTwoSecondsAfterItsLastKeyComesBackWithItsResult) {
    const std::string window = StartAndAdd();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the time the test is about
    kill(calculator_, SIGKILL);
    waitpid(calculator_, nullptr, 0);
    calculator_ = -1;
    EXPECT_EQ(SavedX(StatePath()), 15);
    // The tape was saved with the state, and survives the kill as the state does.
    std::ifstream tape(StatePath().string() + ".tape");
    const std::string text((std::istreambuf_iterator<char>(tape)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "velloran tape 1\n7 ENTER\n8 + \u2192 15.00\n");
    const std::string again = StartCalculator(1, true);
    ASSERT_FALSE(again.empty()) << "the calculator did not start again";
    ClickKey(again, "ENTER");
    ClickKey(again, "+");
    EXPECT_EQ(CloseAndReadX(again), 30);
}

// The endings a window can meet, each in the middle of a run: each saves the state as the run
// left it and ends by exit, not by an abort. One test each, which run side by side.
struct Ending {
    const char* name;
    int signal;           // sent to the calculator, or 0
    const char* command;  // else the xdotool command on its window
};
// clang-format off
const Ending ENDINGS[] = {
    // name                 signal   xdotool
    {"Sigterm",             SIGTERM, nullptr},
    {"Sigint",              SIGINT,  nullptr},
    {"Sighup",              SIGHUP,  nullptr},
    {"WindowDestroyed",     0,       "windowclose"},
    {"XConnectionKilled",   0,       "windowkill"},
};
// clang-format on

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class FaceDesktopEnding : public FaceDesktopSaving, public ::testing::WithParamInterface<Ending> {};

TEST_P(FaceDesktopEnding, SavesBeforeTheEnd) {
    const Ending& ending = GetParam();
    LoadAddingProgram();
    const std::string window = StartAndAdd();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    ASSERT_EQ(SavedR1(StatePath()), 0);
    StartRun(window);
    if (ending.signal) {
        kill(calculator_, ending.signal);
    } else {
        Xdotool({ending.command, window});
    }
    ExpectEnded();
    EXPECT_EQ(SavedX(StatePath()), 15);
    EXPECT_GT(SavedR1(StatePath()), 0) << "the run's state was not saved at the end";
}

INSTANTIATE_TEST_SUITE_P(SignalsAndAWindowTakenAway, FaceDesktopEnding,
                         ::testing::ValuesIn(ENDINGS),
                         [](const auto& info) { return std::string(info.param.name); });

// While a program runs the display shows "Running" and the blank, a second each, and nothing
// of what the lines compute: over two and a half seconds of counting down the display takes
// exactly two pictures. The tap on R/S stops the run and X, counted down, is shown.
TEST_F(FaceDesktopSaving, ARunShowsOnlyTheBlink) {
    LoadCountingProgram();
    const std::string window = StartAndAdd();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    const std::vector<uint32_t> idle = DisplayPixels(window);
    StartRun(window);
    // A picture counts when two samples in a row show it: the screen is read from the file the
    // X server writes, and a read may meet a frame half written. Two and a half seconds, and on a
    // loaded machine as long as it takes to sample each second of the blink a few times.
    int left = 0, top = 0;
    WindowPosition(window, left, top);
    std::set<std::vector<uint32_t>> pictures;
    std::vector<uint32_t> last;
    const auto start = std::chrono::steady_clock::now();
    for (int samples = 0;; ++samples) {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent > std::chrono::milliseconds(2600) &&
            (samples >= 16 || spent > std::chrono::seconds(10)))
            break;
        std::vector<uint32_t> now = DisplayPixelsAt(left, top);
        if (now == last) pictures.insert(now);
        last = std::move(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(pictures.size(), 2u) << "the display showed more than the blink";
    EXPECT_EQ(pictures.count(idle), 0u) << "X was shown during the run";
    ClickKey(window, "R/S");
    // The run has ended once the display shows a picture of neither blink twice in a row.
    std::vector<uint32_t> after = DisplayPixels(window);
    Within(5, [&] {
        std::vector<uint32_t> now = DisplayPixels(window);
        const bool shown = now == after && pictures.count(now) == 0;
        after = std::move(now);
        return shown;
    });
    EXPECT_EQ(pictures.count(after), 0u) << "the run did not end on X";
    EXPECT_LT(CloseAndReadX(window), 15);
}

TEST_F(FaceDesktopSaving, ALostDisplaySavesBeforeTheEnd) {
    LoadAddingProgram();
    const std::string window = StartAndAdd();
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    StartRun(window);
    kill(xvfb_, SIGKILL);
    waitpid(xvfb_, nullptr, 0);
    xvfb_ = -1;
    ExpectEnded();
    EXPECT_EQ(SavedX(StatePath()), 15);
    EXPECT_GT(SavedR1(StatePath()), 0) << "the run's state was not saved at the end";
}

TEST_F(FaceDesktopSaving, TheTitleTellsWhenTheStateCannotBeSaved) {
    const fs::path directory = dir_ / "directory";
    fs::create_directories(directory);
    calculator_ = Spawn({VELLORAN_BINARY, "--state", directory.string()}, XEnvironment());
    ASSERT_GT(calculator_, 0);
    std::string found;
    for (int tries = 0; tries < 200 && found.empty(); ++tries) {
        found = Xdotool({"search", "--onlyvisible", "--name", "is not a regular file"});
        if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(found.empty()) << "no window tells it";
    const std::string window = found.substr(0, found.find('\n'));
    EXPECT_EQ(
        Xdotool({"getwindowname", window}),
        "Velloran: " + directory.string() + " is not a regular file; no state is saved there\n");
    EXPECT_TRUE(fs::is_directory(directory));
}

}  // namespace
