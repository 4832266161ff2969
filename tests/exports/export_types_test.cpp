// SPDX-License-Identifier: MIT
// The four routines the base library binds by name, as the base library was
// built against them: their parameter and result types, and the sizes of
// those types on this target. A build setting that reached them (a wider
// time_t, say) would change what the library passes and receives.
#include "md5_hex.h"
#include "tw_crc.h"
#include "tw_tick.h"
#include "tw_tz.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace
{

static_assert(std::is_same_v<decltype(&get_tick_count), uint64_t (*)(int)>);
static_assert(std::is_same_v<decltype(&tw_tz_set), void (*)(const int *, const tw_dst_rule *)>);
static_assert(std::is_same_v<decltype(&Md5_encode_string), int (*)(const char *, char *)>);
static_assert(std::is_same_v<decltype(&tw_gen_crc),
                             unsigned long (*)(unsigned long, const char *, unsigned long)>);

TEST(ExportTypes, SizesOfWhatCrossesTheBoundary)
{
    // The rule record: fourteen 32-bit fields, nothing else.
    EXPECT_EQ(sizeof(tw_dst_rule), 14 * sizeof(int32_t));
    EXPECT_EQ(offsetof(tw_dst_rule, end_sec), 13 * sizeof(int32_t));
    EXPECT_EQ(sizeof(uint64_t), 8u);
#if defined(__arm__)
    // The 32-bit ARM ABI, whatever the width of time_t or off_t.
    EXPECT_EQ(sizeof(int), 4u);
    EXPECT_EQ(sizeof(unsigned long), 4u);
    EXPECT_EQ(sizeof(const char *), 4u);
    EXPECT_EQ(alignof(uint64_t), 8u);
#endif
}

} // namespace
