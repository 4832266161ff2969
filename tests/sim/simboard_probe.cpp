// SPDX-License-Identifier: MIT
// A stand-in for the program under sim/simboard-run: it touches each part of
// the board once, the way the product does, and prints what it saw. The last
// line has no line end, as a log may end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// Distinct from anything the script itself could exit with.
const int EXIT_STATUS = 7;

void probe_rtc()
{
    const int fd = open("/dev/rtc0", O_RDWR);
    if (fd < 0) {
        std::printf("rtc absent\n");
        return;
    }
    struct rtc_time r;
    std::memset(&r, 0, sizeof r);
    if (ioctl(fd, RTC_RD_TIME, &r) == 0) {
        struct tm tm;
        std::memset(&tm, 0, sizeof tm);
        tm.tm_sec = r.tm_sec;
        tm.tm_min = r.tm_min;
        tm.tm_hour = r.tm_hour;
        tm.tm_mday = r.tm_mday;
        tm.tm_mon = r.tm_mon;
        tm.tm_year = r.tm_year;
        const time_t t = timegm(&tm);
        std::printf("rtc %lld\n", (long long)t);
        struct timeval tv;
        tv.tv_sec = t;
        tv.tv_usec = 0;
        if (settimeofday(&tv, nullptr) != 0)
            std::printf("settimeofday failed\n");
    } else {
        std::printf("rtc read failed\n");
    }
    // 2019-07-03 00:00:00 UTC
    struct rtc_time set = {0, 0, 0, 3, 6, 119, 3, 183, 0};
    if (ioctl(fd, RTC_SET_TIME, &set) != 0)
        std::printf("rtc set failed\n");
    close(fd);
}

void probe_gpio()
{
    const int fd = open("/sys/class/gpio/gpio4/value", O_RDONLY);
    char value[8] = {};
    if (fd < 0 || read(fd, value, sizeof value - 1) <= 0)
        std::printf("gpio4 absent\n");
    else
        std::printf("gpio4 %s", value);
    if (fd >= 0)
        close(fd);
}

} // namespace

int main()
{
    std::printf("profile %s\n", access("dvr.xml", F_OK) == 0 ? "present" : "absent");
    const char *tz = std::getenv("TZ");
    std::printf("TZ %s\n", tz != nullptr ? tz : "unset");
    probe_rtc();
    probe_gpio();
    std::printf("end");
    return EXIT_STATUS;
}
