// Files as bytes, and a test on a state file of its own: SetUp makes a fresh temporary directory,
// `path` names the state file in it; TearDown forgets the state file and removes the directory
// (made writable first, for the tests that take its permissions away). Fixtures add their own steps
// around these, calling StateDirTest::SetUp and StateDirTest::TearDown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/state_file.h"

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class StateDirTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velloran_state_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir + "/velloran150";
    }
    void TearDown() override {
        SetStateFilePath("");
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir, path;
};
