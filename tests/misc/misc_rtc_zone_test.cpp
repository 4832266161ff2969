// SPDX-License-Identifier: MIT
// What the RTC's UTC conversion leaves of the process zone once it has gone
// through mktime under UTC (fields no driver hands out): the zone that TZ
// names, in effect as after a tzset of it, so that the zone names and
// localtime_r (which, unlike localtime, does not read TZ again) follow TZ and
// not the UTC of the conversion. The zones are POSIX strings, which need no
// zone files.
#include "misc_rtc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

namespace
{

struct ZoneCase {
    const char *tz;
    const char *std_name;
    const char *dst_name;
    int hour;  // of JULY_NOON_UTC, locally
    int isdst; // there
    long gmtoff;
};

// 2025-07-01 12:00:00 UTC.
const time_t JULY_NOON_UTC = 1751371200;

const ZoneCase ZONES[] = {
    {"ABC-3", "ABC", "ABC", 15, 0, 3 * 3600},
    {"XYZ5WXY,M3.2.0,M11.1.0", "XYZ", "WXY", 8, 1, -4 * 3600},
    {"QRS+9:30", "QRS", "QRS", 2, 0, -(9 * 3600 + 30 * 60)},
};

void PrintTo(const ZoneCase &zone, std::ostream *out)
{
    *out << zone.tz;
}

struct tm odd_fields()
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = 125;
    tm.tm_mon = 6;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_sec = 60; // a leap second's reading: no driver's range
    tm.tm_isdst = -1;
    return tm;
}

class RtcZoneTest : public testing::TestWithParam<ZoneCase>
{
  protected:
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
};

TEST_P(RtcZoneTest, TheZoneOfTzHoldsAfterAConversionUnderUtc)
{
    const ZoneCase &zone = GetParam();
    setenv("TZ", zone.tz, 1);
    tzset();

    const struct tm odd = odd_fields();
    ASSERT_EQ(misc_rtc_utc_seconds(&odd), JULY_NOON_UTC + 60);

    EXPECT_STREQ(std::getenv("TZ"), zone.tz);
    EXPECT_STREQ(tzname[0], zone.std_name);
    EXPECT_STREQ(tzname[1], zone.dst_name);
    struct tm local;
    ASSERT_NE(localtime_r(&JULY_NOON_UTC, &local), nullptr);
    EXPECT_EQ(local.tm_hour, zone.hour);
    EXPECT_EQ(local.tm_isdst, zone.isdst);
    EXPECT_EQ(local.tm_gmtoff, zone.gmtoff);
}

INSTANTIATE_TEST_SUITE_P(Zones, RtcZoneTest, testing::ValuesIn(ZONES),
                         [](const testing::TestParamInfo<ZoneCase> &info) {
                             return std::string(info.param.std_name);
                         });

} // namespace
