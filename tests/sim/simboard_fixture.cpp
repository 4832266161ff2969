// SPDX-License-Identifier: MIT
// The tests of the simulated board run without the right to set the clock.
#include "simboard_fixture.h"

#include <cstdlib>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace simboard_test
{

std::string make_folder()
{
    char name[] = "/tmp/simboard-test.XXXXXX";
    const char *made = mkdtemp(name);
    return made != nullptr ? made : "";
}

} // namespace simboard_test

namespace
{

// Every test here calls entry points that set the clock. Should the board
// ever fail to interpose, the real clock must still not change: the right to
// change it is given up before any test runs, and nothing runs while it is
// still held. (Run under setpriv --bounding-set=-sys_time as well.)
bool holds_clock_right()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return true;
    return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0 ||
           (data[CAP_TO_INDEX(CAP_SYS_TIME)].permitted & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

class NoClockRight : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Without CAP_SETPCAP this fails, and the bounding set is then
        // already what an unprivileged process has.
        prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (auto &d : data) {
                if (&d == &data[CAP_TO_INDEX(CAP_SYS_TIME)]) {
                    d.effective &= ~CAP_TO_MASK(CAP_SYS_TIME);
                    d.permitted &= ~CAP_TO_MASK(CAP_SYS_TIME);
                    d.inheritable &= ~CAP_TO_MASK(CAP_SYS_TIME);
                }
            }
            syscall(SYS_capset, &header, data);
        }
        ASSERT_FALSE(holds_clock_right()) << "this process may set the real clock; run it under "
                                             "setpriv --bounding-set=-sys_time --";
    }
};

const ::testing::Environment *const g_no_clock_right =
    ::testing::AddGlobalTestEnvironment(new NoClockRight);
} // namespace
