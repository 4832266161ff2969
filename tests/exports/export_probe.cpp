// SPDX-License-Identifier: MIT
// Preloaded into the real executable, this library plays the base library's
// part: it binds the exported routines by name from the executable's dynamic
// symbol table, calls them and reports, then ends the process before the
// start-up sequence runs. Nothing here links against the routines.
#include "md5_hex.h"
#include "tw_crc.h"
#include "tw_tick.h"
#include "tw_tz.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

int failures = 0;

void check(bool ok, const char *what)
{
    std::fprintf(stderr, "export probe: %s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

template <typename F> F bind(void *self, const char *name)
{
    void *sym = dlsym(self, name);
    check(sym != nullptr, name);
    return reinterpret_cast<F>(sym);
}

__attribute__((constructor)) void probe()
{
    if (std::getenv("DBA_EXPORT_PROBE") == nullptr ||
        std::strcmp(program_invocation_short_name, "do_before_app") != 0)
        return;
    void *self = dlopen(nullptr, RTLD_NOW);
    auto tick = bind<decltype(&get_tick_count)>(self, "get_tick_count");
    auto tz_set = bind<decltype(&tw_tz_set)>(self, "tw_tz_set");
    auto md5 = bind<decltype(&Md5_encode_string)>(self, "Md5_encode_string");
    // The one C++ routine is bound by its type-encoded name, which fixes its
    // parameter list (unsigned long, const char *, unsigned long).
    auto crc = bind<decltype(&tw_gen_crc)>(self, "_Z10tw_gen_crcmPKcm");
    if (failures != 0)
        _exit(1);

    const uint64_t fresh = tick(1);
    check(fresh > 0 && tick(0) >= fresh, "get_tick_count reads and caches the clock");

    const int offset = 28800;
    tw_dst_rule rule;
    std::memset(&rule, 0, sizeof rule);
    tz_set(&offset, &rule);
    const char *tz = std::getenv("TZ");
    check(tz != nullptr && std::strcmp(tz, "GMT+8:00:00") == 0, "tw_tz_set sets TZ");

    char out[64];
    check(md5("abc", out) == 0 && std::strcmp(out, "900150983cd24fb0d6963f7d28e17f72") == 0,
          "Md5_encode_string digests a string");

    check(crc(0xFFFFFFFFul, "123456789", 9) == 0x340BC6D9ul, "tw_gen_crc advances a CRC-32");

    std::fflush(stdout);
    _exit(failures == 0 ? 0 : 1);
}

} // namespace
