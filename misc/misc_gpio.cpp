// SPDX-License-Identifier: MIT
// Sysfs GPIO lines and the hardware-variant probe built on two of them.
//
// The lines are exported by the platform before this program runs; a line
// that is missing simply fails at the open.
#include "misc_gpio.h"

#include "base_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Both direction words go to the driver with their terminating zero byte.
const char GPIO_DIR_IN[] = "in";
const char GPIO_DIR_OUT[] = "out";
// Longest direction text read back; the buffer keeps one more byte for the end.
const size_t GPIO_DIR_READ_MAX = 16;
// A level is a digit and a line end; a little slack costs nothing.
const size_t GPIO_VALUE_READ_MAX = 4;

// The two lines whose levels form the hardware variant, high bit first.
const int HW_ID_GPIO_HIGH = 4;
const int HW_ID_GPIO_LOW = 5;

// "/sys/class/gpio/gpio" plus any int and the longest file name fits.
const size_t GPIO_PATH_MAX = 64;

// A sysfs attribute never blocks, but whatever stands in a file's place (a
// FIFO through a bind mount, say) must not stop the start-up: its open and
// read then fail or give nothing at once, which ends as a failed line. Nothing
// the program starts inherits the descriptor.
const int GPIO_OPEN_FLAGS = O_CLOEXEC | O_NONBLOCK;

bool starts_with(const char *text, const char *word)
{
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

} // namespace

int misc_gpio_set_dir(int gpio, int direction)
{
    char path[GPIO_PATH_MAX];
    std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/direction", gpio);
    const int fd = open(path, O_RDWR | GPIO_OPEN_FLAGS);
    if (fd < 0) {
        __wrap_printf("open gpio%d direction failed!\n", gpio);
        return -1;
    }

    char current[GPIO_DIR_READ_MAX + 1] = {};
    if (read(fd, current, GPIO_DIR_READ_MAX) < 0) {
        __wrap_printf("read gpio:%d dir failed.\n", gpio);
        close(fd);
        return -1;
    }

    // A line already set the way we want is not written again: writing "out"
    // to an output would also drive it low.
    ssize_t written;
    size_t wanted;
    if (direction == 0) {
        if (starts_with(current, GPIO_DIR_IN)) {
            close(fd);
            return 0;
        }
        __wrap_printf("set gpio:%d dir in.\n", gpio);
        wanted = sizeof GPIO_DIR_IN;
        written = write(fd, GPIO_DIR_IN, wanted);
    } else {
        if (starts_with(current, GPIO_DIR_OUT)) {
            close(fd);
            return 0;
        }
        __wrap_printf("set gpio:%d dir out:%s.\n", gpio, current);
        wanted = sizeof GPIO_DIR_OUT;
        written = write(fd, GPIO_DIR_OUT, wanted);
    }
    close(fd);
    return written == (ssize_t)wanted ? 0 : -1;
}

int misc_gpio_get_value(int gpio, int *value)
{
    if (value == nullptr) {
        __wrap_printf("ptr is null.\n");
        return -1;
    }

    char path[GPIO_PATH_MAX];
    std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", gpio);
    const int fd = open(path, O_RDONLY | GPIO_OPEN_FLAGS);
    if (fd < 0) {
        __wrap_printf("open gpio%d value failed!\n", gpio);
        return -1;
    }

    char text[GPIO_VALUE_READ_MAX + 1] = {};
    if (read(fd, text, GPIO_VALUE_READ_MAX) <= 0) {
        __wrap_printf("read gpio%d value failed!\n", gpio);
        close(fd);
        return -1;
    }
    // Four bytes cannot overflow a long, and text without digits reads as 0.
    const long level = std::strtol(text, nullptr, 10);
    close(fd);
    *value = level != 0 ? 1 : 0;
    return 0;
}

int misc_probe_hw_id()
{
    // A line whose direction cannot be set may still be readable, so the
    // results are not examined; the reads below decide.
    misc_gpio_set_dir(HW_ID_GPIO_HIGH, 0);
    misc_gpio_set_dir(HW_ID_GPIO_LOW, 0);

    int high = 0;
    if (misc_gpio_get_value(HW_ID_GPIO_HIGH, &high) != 0)
        return -1;
    int low = 0;
    if (misc_gpio_get_value(HW_ID_GPIO_LOW, &low) != 0)
        return -1;
    return (high << 1) | low;
}
