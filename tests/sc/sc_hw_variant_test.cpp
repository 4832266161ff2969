// SPDX-License-Identifier: MIT
// What the hardware variant does to a record already read.
#include "sc_read.h"
#include "sc_test_support.h"

#include <gtest/gtest.h>

namespace
{

sc_config_t radio_profile()
{
    sc_config_t c = sc_test_zero_config();
    c.sub1g_type = 2;
    c.support_sub1g_rxtx = 1;
    c.support_sub1g_flash = 1;
    c.support_sub1g_apply = 1;
    c.support_dingdong = 1;
    c.support_low_noise_suppression = 1; // the neighbours in the record stay
    c.support_poweron_method = 1;
    c.support_rtc = 1;
    return c;
}

class HwVariant : public testing::TestWithParam<int>
{
};

// Variant 1 has no sub-1 GHz radio: its five fields go to 0 and nothing else
// changes. Every other variant, and an unknown one, keeps the profile's values.
TEST_P(HwVariant, SubGigaFieldsOnlyOffForVariantOne)
{
    sc_config_t got = radio_profile();
    sc_apply_hw_variant(&got, GetParam());
    sc_config_t want = radio_profile();
    if (GetParam() == 1) {
        want.sub1g_type = 0;
        want.support_sub1g_rxtx = 0;
        want.support_sub1g_flash = 0;
        want.support_sub1g_apply = 0;
        want.support_dingdong = 0;
    }
    EXPECT_EQ(sc_test_diff(got, want), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, HwVariant, testing::Values(1, 0, 2, 3, -1));

} // namespace
