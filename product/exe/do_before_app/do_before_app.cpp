// do_before_app: runs once before the device's main application. It loads the
// device profile and leaves the system clock at a usable time: taken from the
// RTC where the product has one, and never earlier than a fixed minimum
// (unless the RTC device cannot be opened at all).
#include "base_log.h"
#include "do_before_app_args.h"
#include "misc_rtc.h"
#include "sc.h"

#include <sys/time.h>

namespace
{

// The RTC keeps UTC on every product.
const int RTC_KEEPS_UTC = 1;

} // namespace

int main(int argc, char **argv)
{
    // Typed by hand on a running device, it must not set the clock back.
    int args_status;
    if (dba_args_answered(argc, argv, &args_status))
        return args_status;

    if (sc_load_config() < 0) {
        __wrap_printf("File(%s) sc_load_config failed\n", __FILE__);
        return -1;
    }

    struct timeval min_time;
    min_time.tv_sec = MISC_MIN_SYSTEM_TIME;
    min_time.tv_usec = 0;

    if (sc_get_support_rtc() == 0) {
        // Without an RTC any clock reading is a guess; the minimum is at least
        // the same guess on every boot.
        settimeofday(&min_time, nullptr);
        return 0;
    }

    if (misc_rtc_open() < 0) {
        __wrap_printf("File(%s) misc_rtc_open() failed.\n", __FILE__);
        return 0;
    }

    if (misc_rtc_to_sysclock(RTC_KEEPS_UTC) < 0)
        __wrap_printf("File(%s) misc_rtc_to_sysclock() failed.\n", __FILE__);

    // A failed read gives 0 or -1, which is below the minimum as well.
    if (misc_rtc_read(RTC_KEEPS_UTC) < MISC_MIN_SYSTEM_TIME) {
        __wrap_printf("File(%s) adjust time..\n", __FILE__);
        settimeofday(&min_time, nullptr);
        misc_rtc_write(MISC_MIN_SYSTEM_TIME, RTC_KEEPS_UTC);
    }

    misc_rtc_close();
    return 0;
}
