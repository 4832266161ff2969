// SPDX-License-Identifier: MIT
// A profile's name that leads to a regular file when it is looked up and to
// something else by the time it is opened: what was opened is refused, and
// never read. The swap happens inside the open itself: this test links the
// loader with its open calls wrapped (-Wl,--wrap), and the wrapper renames
// the other file over the profile just before the C library's open runs, so
// every run takes the one interleaving that a race would take only now and
// then.
#include "sc_profile_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace
{

// The swap the next open of `profile` makes: `other` renamed over it.
struct Swap {
    std::string profile;
    std::string other;
    bool armed = false;
    int done = 0;
};
Swap g_swap;

void swap_if_armed(const char *path)
{
    if (!g_swap.armed || path == nullptr || g_swap.profile != path) {
        return;
    }
    g_swap.armed = false;
    // rename does not put a directory in a file's place: the file goes first.
    struct stat st;
    if (stat(g_swap.other.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        unlink(path);
    }
    if (rename(g_swap.other.c_str(), path) == 0) {
        ++g_swap.done;
    }
}

mode_t mode_of(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

} // namespace

// The names the C library's headers may give the loader's open: with or
// without large files, fortified with flags it cannot see at compile time.
extern "C" {
int __real_open(const char *path, int flags, ...);
int __real_open64(const char *path, int flags, ...);
int __real___open_2(const char *path, int flags);
int __real___open64_2(const char *path, int flags);

int __wrap_open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    swap_if_armed(path);
    return __real_open(path, flags, mode);
}

int __wrap_open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    swap_if_armed(path);
    return __real_open64(path, flags, mode);
}

int __wrap___open_2(const char *path, int flags)
{
    swap_if_armed(path);
    return __real___open_2(path, flags);
}

int __wrap___open64_2(const char *path, int flags)
{
    swap_if_armed(path);
    return __real___open64_2(path, flags);
}
}

namespace
{

class ScProfileSwap : public testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sc_profile_swap_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        g_swap = Swap();
        g_swap.profile = dir_ + "/dvr.xml";
        g_swap.other = dir_ + "/other";
    }
    void TearDown() override
    {
        g_swap.armed = false;
        for (const std::string &name : {g_swap.profile, g_swap.other}) {
            if (std::remove(name.c_str()) != 0) {
                rmdir(name.c_str());
            }
        }
        EXPECT_EQ(rmdir(dir_.c_str()), 0) << "left files in " << dir_;
    }

    std::string dir_;
};

// What the other file is, made at g_swap.other.
struct SwapCase {
    const char *name;
    uint32_t file_type;
    int (*make)(const char *path);
};

const SwapCase SWAP_CASES[] = {
    {"directory", S_IFDIR, [](const char *path) { return mkdir(path, 0700); }},
    {"fifo", S_IFIFO, [](const char *path) { return mkfifo(path, 0600); }},
    // A link to the device, so that no device node need be made.
    {"device", S_IFCHR, [](const char *path) { return symlink("/dev/null", path); }},
};

TEST_F(ScProfileSwap, WhatTheOpenGotIsCheckedAgain)
{
    for (const SwapCase &c : SWAP_CASES) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream profile(g_swap.profile, std::ios::trunc);
            profile << "<dvr support_rtc=\"1\"/>\n";
            ASSERT_TRUE(profile.good());
        }
        ASSERT_EQ(c.make(g_swap.other.c_str()), 0) << std::strerror(errno);
        g_swap.done = 0;
        g_swap.armed = true;

        TiXmlDocument doc;
        sc_profile_refusal_t why;
        const sc_profile_status_t status = sc_profile_load(&doc, g_swap.profile.c_str(), &why);
        ASSERT_EQ(g_swap.done, 1) << "the loader's open was not the one wrapped";
        EXPECT_EQ(status, SC_PROFILE_NOT_REGULAR);
        EXPECT_EQ(why.status, SC_PROFILE_NOT_REGULAR);
        EXPECT_EQ(why.file_type, c.file_type);
        EXPECT_FALSE(doc.Error());
        EXPECT_EQ(doc.FirstChild(), nullptr);

        if (std::remove(g_swap.profile.c_str()) != 0) {
            ASSERT_EQ(rmdir(g_swap.profile.c_str()), 0) << std::strerror(errno);
        }
    }
}

// Without a swap the same wrapped open reads the profile: the refusals above
// come from what was swapped in, not from the wrapping.
TEST_F(ScProfileSwap, AnUnswappedProfileLoads)
{
    {
        std::ofstream profile(g_swap.profile, std::ios::trunc);
        profile << "<dvr support_rtc=\"1\"/>\n";
        ASSERT_TRUE(profile.good());
    }
    TiXmlDocument doc;
    EXPECT_EQ(sc_profile_load(&doc, g_swap.profile.c_str(), nullptr), SC_PROFILE_PARSED);
    ASSERT_NE(doc.FirstChildElement("dvr"), nullptr);
}

} // namespace
