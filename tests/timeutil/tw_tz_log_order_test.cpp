// SPDX-License-Identifier: MIT
// The log line of tw_tz_set names the new zone before TZ changes. This binary
// supplies its own log sink in place of the base library's, one that notes
// what TZ held at the moment of each message.
#include "base_log.h"
#include "tw_tz.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Message {
    std::string text;
    std::string tz_then;
};

std::vector<Message> g_messages;

} // namespace

extern "C" int __wrap_printf(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const char *tz = std::getenv("TZ");
    g_messages.push_back({text, tz != nullptr ? tz : "(unset)"});
    return n;
}

namespace
{

TEST(TzSetLog, IsWrittenOnceBeforeTzChanges)
{
    setenv("TZ", "GMT+3:00:00", 1);
    const int offset = 28800;
    const tw_dst_rule no_rule = {};
    tw_tz_set(&offset, &no_rule);

    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].text, "time zone:GMT+8:00:00\n");
    EXPECT_EQ(g_messages[0].tz_then, "GMT+3:00:00");
    EXPECT_STREQ(std::getenv("TZ"), "GMT+8:00:00");
}

} // namespace
