// SPDX-License-Identifier: MIT
// Stands in for the device's main application in the system-test VM: BusyBox
// init starts it once the boot script, and with it do_before_app, has ended.
// It records the time it sees, with the build's own time_t, as the real
// application would read it.
#include <cstdio>
#include <ctime>

int main()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        std::perror("main_app: clock_gettime");
        return 1;
    }
    std::printf("@@dba@@ app_time %lld\n", static_cast<long long>(now.tv_sec));
    return 0;
}
