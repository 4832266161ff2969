// SPDX-License-Identifier: MIT
#include "sc_load_fixture.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

void ScLoadTest::SetUp()
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    old_cwd_ = cwd;
    char pattern[] = "/tmp/sc_load_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void ScLoadTest::TearDown()
{
    if (dir_.empty()) {
        return; // skipped before SetUp made the directory
    }
    // The result is ignored, as a test may have written no profile or removed it; rmdir below then
    // fails if anything else remains.
    std::remove((dir_ + "/dvr.xml").c_str());
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    EXPECT_EQ(rmdir(dir_.c_str()), 0) << "left files in " << dir_;
}

void ScLoadTest::write_profile(const std::string &bytes)
{
    std::ofstream out(dir_ + "/dvr.xml", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

void ScLoadTest::remove_profile()
{
    ASSERT_EQ(std::remove((dir_ + "/dvr.xml").c_str()), 0);
}

int ScLoadTest::load()
{
    testing::internal::CaptureStdout();
    const int rc = sc_load_config();
    log_ = testing::internal::GetCapturedStdout();
    return rc;
}

void ScLoadConfig::SetUp()
{
    if (access("/sys/class/gpio", F_OK) == 0) {
        GTEST_SKIP() << "this host has sysfs GPIO lines; load tests would drive them";
    }
    ScLoadTest::SetUp();
}

bool sc_config_is_zero()
{
    // Static storage zeroes the padding too, which memcmp also compares.
    static const sc_config_t zero = {};
    return std::memcmp(&sc_config, &zero, sizeof(zero)) == 0;
}
