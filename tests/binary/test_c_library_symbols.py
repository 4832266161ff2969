# SPDX-License-Identifier: MIT
"""The product needs nothing from its C library beyond the common core: every
symbol that the executable and the base library leave to others is in the
list below, with who provides it and why the field's C libraries (glibc 2.17
and later, uClibc-ng) have it."""

import argparse
import re
import subprocess
import unittest

import driver

ARGS = None

# The C library's functions and objects, by name (the version a symbol is
# bound to is the build machine's glibc's business, not the program's).
# Everything here is C89 or POSIX.1-2001, or named otherwise.
C_LIBRARY = {
    # The start-up sequence and the RTC (settimeofday, ioctl on the device).
    "settimeofday": "POSIX; sets the system clock",
    "ioctl": "the RTC driver's requests",
    "open": "POSIX",
    "open64": "open with a 64-bit off_t, in every large-file C library",
    "close": "POSIX",
    "read": "POSIX",
    "write": "POSIX; the sysfs GPIO lines",
    "stat": "POSIX; the profile is checked before it is opened",
    "fstat": "POSIX",
    # A build whose time_t is 32 bits wide takes these where its C library has
    # them, and stat and fstat elsewhere.
    "__stat64_time64": "stat with 64-bit times, glibc 2.34 and later: a profile's file times"
    " past 2038 fail no 32-bit build's check of it",
    "__fstat64_time64": "fstat with 64-bit times, glibc 2.34 and later",
    "fcntl": "POSIX; the start-up finds which standard descriptors are closed",
    # A 32-bit build with a 64-bit off_t, and then 64-bit times, takes these
    # where its C library has them, and fcntl elsewhere.
    "fcntl64": "fcntl with a 64-bit off_t, glibc 2.28 and later",
    "__fcntl_time64": "fcntl with 64-bit times, glibc 2.34 and later",
    "signal": "C89; SIGPIPE is ignored during the start-up",
    "usleep": "POSIX.1-2001 (obsolescent there, kept by every C library here)",
    "__errno_location": "errno of a threaded C library: glibc and uClibc-ng alike",
    # Time conversions and the time zone.
    "mktime": "C89",
    "gmtime": "C89",
    "gmtime_r": "POSIX",
    "localtime": "C89",
    "localtime_r": "POSIX",
    "asctime": "C89",
    "tzset": "POSIX",
    "getenv": "C89",
    "setenv": "POSIX",
    "unsetenv": "POSIX",
    "clock_gettime": "POSIX; in the C library itself since glibc 2.17 (before in librt)",
    # Memory and text.
    "malloc": "C89",
    "realloc": "C89",
    "free": "C89",
    "memchr": "C89",
    "memcmp": "C89",
    "bcmp": "what clang makes of a memcmp compared with 0; glibc has it, uClibc-ng"
    " only with its SUSv3-legacy option (device builds use GCC, which keeps memcmp)",
    "memcpy": "C89",
    "memset": "C89",
    "strchr": "C89",
    "strcmp": "C89",
    "strncmp": "C89",
    "strrchr": "C89",
    "strlen": "C89",
    "strtol": "C89",
    "strdup": "POSIX",
    "strnlen": "POSIX.1-2008; glibc and uClibc-ng both have it",
    "snprintf": "C99",
    "sscanf": "C89",
    "__isoc99_sscanf": "sscanf as glibc's headers name it (glibc 2.7 on); with uClibc-ng's"
    " headers the call is sscanf itself",
    # The base library's log sink.
    "vfprintf": "C89",
    "fflush": "C89",
    "stdout": "C89",
    # The ARM unwinder's helpers, linked in from the compiler's runtime.
    "abort": "C89",
    # Registered by the compiler for static objects with destructors.
    "__cxa_atexit": "the C++ ABI's exit hook, provided by the C library",
}

# Names a 32-bit build with a 64-bit time_t binds to; such a build needs
# glibc 2.34 or later by its nature, and is made only where it has that.
TIME64 = re.compile(r"^__\w+(64|_time64)(_r)?$")

OTHERS = [
    # The C library's own start files, which the link takes from that library
    # (uClibc-ng's names its own entry instead), and the weak hooks of the
    # compiler's start files.
    (re.compile(r"^(__libc_start_main|__gmon_start__|__cxa_finalize|_ITM_\w+"
                r"|__register_frame_info|__deregister_frame_info)$"),
     "start files"),
    # The compiler's own helpers (64-bit division on 32-bit cores, ARM's
    # run-time ABI), from its runtime library.
    (re.compile(r"^__(u?(div|mod)di3|udivmoddi4|aeabi_\w+)$"), "compiler runtime"),
    # The C++ runtime and unwinder that come with the toolchain: the std
    # namespace, operators new and delete, the C++ ABI and the unwinder.
    (re.compile(r"^(_ZN?K?St|_ZT[ISV]St|_Zn[wa]|_Zd[la]"
                r"|__cxa_\w+|__gxx_personality_v0|_Unwind_\w+)"),
     "C++ runtime"),
    (re.compile(r"^_Z(NK?|T[ISV])\d+TiXml"), "TinyXML"),
    (re.compile(r"^__wrap_printf$"), "the base library"),
]


def undefined(path):
    out = subprocess.run(
        [ARGS.nm, "-D", "--undefined-only", path], capture_output=True, text=True, check=True
    ).stdout
    names = []
    for line in out.splitlines():
        fields = line.split(None, 1)
        if len(fields) == 2:
            names.append(fields[1].split("@")[0])
    return names


def provider(name):
    if name in C_LIBRARY:
        return "C library"
    if ARGS.time_bits == 64 and TIME64.match(name):
        return "C library (64-bit time)"
    for pattern, who in OTHERS:
        if pattern.match(name):
            return who
    return None


class CLibrarySymbols(unittest.TestCase):
    def test_every_undefined_symbol_is_in_the_list(self):
        for path in ARGS.binaries:
            names = undefined(path)
            # The check reads what it means to: nm's output was understood.
            self.assertTrue(names, path)
            for name in names:
                with self.subTest(binary=path, symbol=name):
                    self.assertIsNotNone(provider(name), f"{name} is not in the allowed list")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--time-bits", type=int, required=True)
    parser.add_argument("--binary", dest="binaries", action="append", required=True)
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
