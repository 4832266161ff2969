// SPDX-License-Identifier: MIT
// The RTC driver's interface as the product is built against it. The ioctl
// numbers encode the size of the transfer record, so a record of another size
// would reach a different request on the device.
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <linux/rtc.h>

namespace
{

TEST(RtcAbi, TransferRecordIsTheHeadOfStructTm)
{
    EXPECT_EQ(sizeof(struct rtc_time), 36u);
#if defined(__mips__)
    // MIPS has the direction bits of an ioctl the other way round.
    EXPECT_EQ((unsigned long)RTC_RD_TIME, 0x40247009ul);
    EXPECT_EQ((unsigned long)RTC_SET_TIME, 0x8024700aul);
#else
    EXPECT_EQ((unsigned long)RTC_RD_TIME, 0x80247009ul);
    EXPECT_EQ((unsigned long)RTC_SET_TIME, 0x4024700aul);
#endif
    EXPECT_EQ(offsetof(struct rtc_time, tm_sec), offsetof(struct tm, tm_sec));
    EXPECT_EQ(offsetof(struct rtc_time, tm_mon), offsetof(struct tm, tm_mon));
    EXPECT_EQ(offsetof(struct rtc_time, tm_year), offsetof(struct tm, tm_year));
    EXPECT_EQ(offsetof(struct rtc_time, tm_isdst), offsetof(struct tm, tm_isdst));
}

// The device build must really be the 32-bit ABI the product is written for,
// with the 64-bit time_t only where the build asks for it.
TEST(RtcAbi, TargetWidths)
{
#if defined(__arm__) || defined(__mips__)
#if defined(_TIME_BITS) && _TIME_BITS == 64
    EXPECT_EQ(sizeof(time_t), 8u);
#else
    EXPECT_EQ(sizeof(time_t), 4u);
#endif
    EXPECT_EQ(sizeof(long), 4u);
    EXPECT_EQ(sizeof(unsigned long), 4u);
#else
    GTEST_SKIP() << "host build: time_t is " << sizeof(time_t) * 8 << " bits";
#endif
}

} // namespace
