// SPDX-License-Identifier: MIT
// Lines that the platform has exported in sysfs ("/sys/class/gpio/gpioN").
#pragma once

// direction: 0 makes the line an input, any other value an output. 0 or -1.
int misc_gpio_set_dir(int gpio, int direction);
// Stores 0 or 1 into *value and returns 0; -1 with nothing stored.
int misc_gpio_get_value(int gpio, int *value);
// The hardware variant: (level of GPIO 4 << 1) | level of GPIO 5, or -1 when
// either line cannot be read.
int misc_probe_hw_id();
