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

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/key_names.h"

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

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 3000) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

class FaceDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        dir_ = fs::path(testing::TempDir()) / ("velloran_desktop_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                      Environment({}), fds[1], 3);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_GT(xvfb_, 0);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display_ = ":" + number;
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
        calculator_ = Spawn(args, XEnvironment());
        return calculator_ > 0 ? FindWindow() : "";
    }

    fs::path StatePath() const { return dir_ / "velloran150"; }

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

    // A click at the middle of a key. Turned by 90 degrees clockwise, surface point (x, y) is
    // window pixel (293 - y, x); each surface pixel is a square of scale x scale.
    void ClickKey(const std::string& window, const std::string& token) {
        int index = KeyIndexFromToken(token);
        ASSERT_GE(index, 0) << token;
        // A fresh state file: the face is not turned by 180 degrees.
        const KeyDef& key = KEY_TABLE[index];
        const int x = static_cast<int>(key.x) + key.width / 2;
        const int y = static_cast<int>(key.y) + key.height / 2;
        const int column = portrait_ ? x : 293 - y, row = portrait_ ? y : x;
        Xdotool({"mousemove", "--window", window, std::to_string(column * scale_ + scale_ / 2),
                 std::to_string(row * scale_ + scale_ / 2)});
        Xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // Keys of the physical keyboard, by their X key names.
    void TypeKeys(const std::string& window, const std::vector<std::string>& keys) {
        Xdotool({"windowfocus", window});
        for (const std::string& key : keys) {
            Xdotool({"key", key});
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    // Ctrl+Q as OFF: the window closes and the state is written. Gives X from the state file.
    double CloseAndReadX(const std::string& window) {
        Xdotool({"windowfocus", window});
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
};

TEST_F(FaceDesktop, ClickedKeysAddUpAndClosingSavesTheState) {
    const std::string window = StartCalculator(2, false);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    EXPECT_EQ(WindowSize(window), "588x480");  // turned: the long side lies across
    for (const char* key : {"2", "ENTER", "3", "+"}) ClickKey(window, key);
    EXPECT_EQ(CloseAndReadX(window), 5);
}

TEST_F(FaceDesktop, ThePhysicalKeyboardPressesTheKeysOfAnUnturnedWindow) {
    const std::string window = StartCalculator(1, true);
    ASSERT_FALSE(window.empty()) << "the calculator's window did not appear";
    EXPECT_EQ(WindowSize(window), "240x294");
    TypeKeys(window, {"6", "Return", "7", "asterisk", "1", "BackSpace", "Escape", "4", "minus"});
    ClickKey(window, "2");
    ClickKey(window, "+");
    EXPECT_EQ(CloseAndReadX(window), 40);  // 42 - 4 + 2: Escape was CLx, BackSpace took the 1
}

// A program installed under some prefix opens the guide installed beside it, whatever prefix
// the build was set up for. A stand-in opener on the PATH writes down the address it is given.
TEST_F(FaceDesktop, F1OpensTheGuideInstalledBesideTheProgram) {
    const fs::path prefix = dir_ / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/doc/velloran");
    fs::copy_file(VELLORAN_BINARY, prefix / "bin/velloran");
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
