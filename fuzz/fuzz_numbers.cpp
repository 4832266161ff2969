// SPDX-License-Identifier: MIT
// The loader's number conversions on arbitrary values: the integer one
// against the platform's sscanf("%d"), the TinyXML reading it stands in for,
// and the floating one against sscanf("%lf").
#include "fuzz_check.h"
#include "sc_number.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The attribute value as the loader sees it: a C string.
    const std::string value(reinterpret_cast<const char *>(data),
                            strnlen(reinterpret_cast<const char *>(data), size));

    const int untouched = 0x5a5a5a5a;
    int got = untouched;
    int want = untouched;
    const bool number = sc_number_int(value.c_str(), &got);
    FUZZ_CHECK(number == (std::sscanf(value.c_str(), "%d", &want) == 1));
    FUZZ_CHECK(got == want);

    double got_d = 0.5;
    double want_d = 0.5;
    const bool number_d = sc_number_double(value.c_str(), &got_d);
    FUZZ_CHECK(number_d == (std::sscanf(value.c_str(), "%lf", &want_d) == 1));
    FUZZ_CHECK(std::memcmp(&got_d, &want_d, sizeof got_d) == 0);
    return 0;
}
