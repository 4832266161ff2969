// SPDX-License-Identifier: MIT
// What the tests of the simulated board share: each test binary is linked
// against libsimboard ahead of the C library, so its open, ioctl, write,
// settimeofday... are the board's; a test works on a board folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simboard_test
{

inline const char BOARD_VARIABLE[] = "SIMBOARD_DIR";
inline const char RTC[] = "/dev/rtc0";
inline const char MISSING[] = "<missing>";

// A fresh folder under /tmp, or "" when none can be made.
std::string make_folder();

class Board : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = make_folder();
        ASSERT_FALSE(dir_.empty());
        use(dir_);
    }

    void TearDown() override
    {
        unsetenv(BOARD_VARIABLE);
        for (const std::string &d : folders_)
            std::filesystem::remove_all(d);
    }

    void use(const std::string &dir)
    {
        folders_.push_back(dir);
        setenv(BOARD_VARIABLE, dir.c_str(), 1);
    }

    void put(const std::string &name, const std::string &content, const std::string &dir = "")
    {
        const std::filesystem::path path = (dir.empty() ? dir_ : dir) + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string get(const std::string &name) const
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        if (!in)
            return MISSING;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> events() const
    {
        std::vector<std::string> lines;
        std::ifstream in(dir_ + "/events");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string dir_;
    std::vector<std::string> folders_;
};

// How an event shows a descriptor.
inline std::string fd_text(int fd)
{
    return "fd=" + std::to_string(fd);
}

} // namespace simboard_test
