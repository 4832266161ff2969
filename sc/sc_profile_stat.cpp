// SPDX-License-Identifier: MIT
// A profile file's type and size. Where time_t is 32 bits wide the C
// library's stat fails with EOVERFLOW on a file whose times lie past 2038,
// which it gets once the kernel has set the clock from such an RTC: so where
// the C library has 64-bit times (glibc 2.34 and later, found when the build
// is configured) this file alone is built with them, and hands on only the
// two fields of its own struct, so that no struct stat crosses between code
// built with different layouts of it. Where the C library has none (an older
// glibc, uClibc-ng), the plain calls stay and such a file cannot be read.
#include "sc_profile_stat.h"

#include <sys/stat.h>

namespace
{

void sc_profile_stat_copy(const struct stat &st, sc_profile_stat_t *out)
{
    out->type = static_cast<uint32_t>(st.st_mode & S_IFMT);
    out->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

} // namespace

int sc_profile_stat(const char *path, sc_profile_stat_t *out)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        return -1;
    }
    sc_profile_stat_copy(st, out);
    return 0;
}

int sc_profile_fstat(int fd, sc_profile_stat_t *out)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    sc_profile_stat_copy(st, out);
    return 0;
}
