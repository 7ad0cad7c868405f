// The host services: the help viewer started with an argument vector (the single-instance lock
// is platform_instance_test.cpp's).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

std::string FreshDirectory(const char* name) {
    std::string directory =
        testing::TempDir() + "/velloran-" + name + "-" + std::to_string(getpid());
    std::string command = "rm -rf '" + directory + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
    return directory;
}

std::string ReadWhenWritten(const std::string& path) {
    for (int wait = 0; wait < 500; ++wait) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("end\n") != std::string::npos) return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A stand-in opener on the PATH records the arguments it was given, one per line.
class PlatformHelp : public testing::Test {
protected:
    void SetUp() override {
        directory = FreshDirectory("help");
        std::string opener = directory + "/xdg-open";
        std::ofstream script(opener);
        script << "#!/bin/sh\n"  // shell built-ins only: the PATH holds nothing else
                  "printf '%s\\n' \"$#\" \"$@\" end > \"${0%/*}/arguments\"\n";
        script.close();
        chmod(opener.c_str(), 0700);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", directory.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }
    std::string directory, savedPath;
};

TEST_F(PlatformHelp, StartsTheOpenerWithTheAddressAsOneArgument) {
    struct Case {
        std::string address;
    };
    const Case CASES[] = {
        {"file:///usr/share/doc/velloran/Velloran.htm#Main_Contents"},
        {"file:///tmp/a b;touch \"$HOME/x\" `id`|cat#Main_Contents"},  // nothing is a shell here
    };
    for (const Case& test : CASES) {
        std::string recorded = directory + "/arguments";
        std::remove(recorded.c_str());
        ASSERT_TRUE(OpenHelpViewer(test.address));
        EXPECT_EQ(ReadWhenWritten(recorded), "1\n" + test.address + "\nend\n");
    }
}

TEST_F(PlatformHelp, AnswersFalseWhenItCannotStart) {
    setenv("PATH", (directory + "/nothing-here").c_str(), 1);
    EXPECT_FALSE(OpenHelpViewer("file:///usr/share/doc/velloran/Velloran.htm#Main_Contents"));
    setenv("PATH", directory.c_str(), 1);
    EXPECT_FALSE(OpenHelpViewer(""));
    EXPECT_FALSE(OpenHelpViewer("--version"));  // would be an option of the opener
}

// When the guide cannot be shown the note says so on standard error: the opener is missing,
// or it starts and fails. An opener that succeeds says nothing.
TEST_F(PlatformHelp, SaysWhenTheGuideCannotBeShown) {
    struct Case {
        const char* opener;  // the script's body; empty: no opener at all
        bool noted;
    };
    const Case cases[] = {
        {"", true},
        {"echo done > \"${0%/*}/ran\"; exit 3\n", true},
        {"echo done > \"${0%/*}/ran\"\n", false},
    };
    for (const Case& test : cases) {
        std::string opener = directory + "/xdg-open", ran = directory + "/ran";
        std::remove(opener.c_str());
        std::remove(ran.c_str());
        if (test.opener[0]) {
            std::ofstream(opener) << "#!/bin/sh\n" << test.opener;
            chmod(opener.c_str(), 0700);
        }
        testing::internal::CaptureStderr();
        const bool started = OpenHelpViewer("file:///guide.htm#Main", "the guide is /guide.htm");
        EXPECT_EQ(started, test.opener[0] != 0);
        for (int wait = 0; started && wait < 500 && !std::ifstream(ran); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the opener's end is seen
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, test.noted ? "the guide is /guide.htm\n" : "") << test.opener;
    }
}

}  // namespace
