// SPDX-License-Identifier: MIT
// A key's field of the record, typed: the one place that turns the key
// table's offsets into addresses.
#pragma once

#include "sc_config.h"
#include "sc_schema.h"

// The key's own field, or its second one (aux: the PTZ channels' bound, the
// p2p agents' count).
template <typename T> const T *sc_dump_field(const sc_config_t *config, const sc_key_t &key)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const char *>(config) + key.offset);
}
template <typename T> T *sc_dump_field(sc_config_t *config, const sc_key_t &key)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(config) + key.offset);
}
template <typename T> const T *sc_dump_second_field(const sc_config_t *config, const sc_key_t &key)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const char *>(config) + key.aux);
}
