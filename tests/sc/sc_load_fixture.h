// SPDX-License-Identifier: MIT
// Each sc_load_config test runs in a process of its own (one CTest case per
// test), starts from the process-wide state as it is at start, and works in a
// temporary directory of its own, since "dvr.xml" is read from the working
// directory.
#pragma once

#include "sc.h"

#include <gtest/gtest.h>

#include <string>

class ScLoadTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to "dvr.xml" in the test's directory.
    void write_profile(const std::string &bytes);
    void remove_profile();
    // sc_load_config, with what it logged stored in log_.
    int load();

    std::string dir_;
    std::string log_;

  private:
    std::string old_cwd_;
};

// The same on this PC's own sysfs, skipped where it has GPIO lines, which a
// load would switch to inputs.
class ScLoadConfig : public ScLoadTest
{
  protected:
    void SetUp() override;
};

// The record of a process that has loaded nothing: all zero.
bool sc_config_is_zero();
