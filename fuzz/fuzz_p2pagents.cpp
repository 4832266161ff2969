// SPDX-License-Identifier: MIT
// The p2pagents splitter on arbitrary values: every entry it stores is a
// well-formed pair of texts, it never writes past the table, and it agrees
// with the reference reading entry by entry, "zoneend is null." included.
#include "fuzz_check.h"
#include "fuzz_guard.h"
#include "fuzz_log.h"
#include "fuzz_text.h"
#include "sc_dump/p2pagents.h"
#include "sc_p2pagents.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

struct framed_table_t {
    unsigned char before[64];
    sc_p2pagent_t agents[SC_P2PAGENTS_MAX];
    int32_t count;
    unsigned char after[64];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The attribute value as the loader sees it: a C string.
    const std::string value(reinterpret_cast<const char *>(data),
                            strnlen(reinterpret_cast<const char *>(data), size));

    framed_table_t t;
    std::memset(&t, 0, sizeof t);
    std::memset(t.before, FUZZ_GUARD, sizeof t.before);
    std::memset(t.after, FUZZ_GUARD, sizeof t.after);

    fuzz_log_reset();
    sc_split_p2pagents(value.c_str(), t.agents, &t.count);

    FUZZ_CHECK(fuzz_guard_intact(t.before, sizeof t.before));
    FUZZ_CHECK(fuzz_guard_intact(t.after, sizeof t.after));
    FUZZ_CHECK(t.count >= 0 && t.count <= SC_P2PAGENTS_MAX);

    const sc_dump_p2p_t want = sc_dump_p2p_split(value);
    FUZZ_CHECK(static_cast<size_t>(t.count) == want.entries.size());
    for (int32_t i = 0; i < SC_P2PAGENTS_MAX; ++i) {
        const sc_p2pagent_t &a = t.agents[i];
        if (i < t.count) {
            FUZZ_CHECK(
                fuzz_text_holds(a.name, sizeof a.name, want.entries[i].stored_name().c_str()));
            FUZZ_CHECK(
                fuzz_text_holds(a.zone, sizeof a.zone, want.entries[i].stored_zone().c_str()));
        } else {
            FUZZ_CHECK(fuzz_text_holds(a.name, sizeof a.name, ""));
            FUZZ_CHECK(fuzz_text_holds(a.zone, sizeof a.zone, ""));
        }
    }
    FUZZ_CHECK(fuzz_log_count() == want.unclosed);
    if (want.unclosed > 0) {
        FUZZ_CHECK(fuzz_log_last() == "zoneend is null.\n");
    }
    return 0;
}
