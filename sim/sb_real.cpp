// SPDX-License-Identifier: MIT
#include "sb_real.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

void *sb_real_lookup(const char *name)
{
    void *fn = dlsym(RTLD_NEXT, name);
    if (fn == nullptr) {
        // The raw system call: write() itself may be the entry point that
        // could not be found.
        static const char head[] = "simboard: no real ";
        syscall(SYS_write, 2, head, sizeof head - 1);
        syscall(SYS_write, 2, name, std::strlen(name));
        syscall(SYS_write, 2, "\n", 1);
        std::abort();
    }
    return fn;
}
