/*
 * Expands the key list into a table of names to print, in the list's own order, and tells which
 * keys have values to mask.
 */
#include "sc_dump_fields.h"

#include <cstring>

// Each macro turns one kind of list entry into one row, so order and number follow the list. Stem
// x of a stream buffer gives "sb_x".
const sc_dump_field_t sc_dump_fields[] = {
#define SC_TEXT(field, width) {#field, nullptr},
#define SC_TEXT_KEY(field, key, width) {key, nullptr},
#define SC_INT(field) {#field, nullptr},
#define SC_INT_KEY(field, key) {#field, nullptr},
#define SC_SENSOR(field) {#field, nullptr},
#define SC_DOUBLE(field) {#field, nullptr},
#define SC_PTZ_CHANNELS(field, key_format, bound_field) {#field, nullptr},
#define SC_STREAM_BUFFER(stem) {"sb_" #stem, nullptr},
#define SC_P2PAGENTS(field, count_field) {#field, #count_field},
#define SC_SALES_CHANNEL(field) {#field, nullptr},
#include "sc_keys.def"
};

const size_t sc_dump_field_count = sizeof(sc_dump_fields) / sizeof(sc_dump_fields[0]);

namespace
{

// The device's default password: a dump pasted into a ticket must not carry it.
const char *const SC_DUMP_SECRET_KEYS[] = {"default_pwd"};

} // namespace

bool sc_dump_is_secret(const char *key)
{
    // Matches the whole key, case included; key must not be null.
    for (const char *secret : SC_DUMP_SECRET_KEYS) {
        if (std::strcmp(key, secret) == 0) {
            return true;
        }
    }
    return false;
}
