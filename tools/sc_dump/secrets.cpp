// SPDX-License-Identifier: MIT
// The list of secret keys (see secrets.h).
#include "sc_dump/secrets.h"

#include <cstring>

// The device's default password.
const char *const sc_dump_secret_keys[] = {"default_pwd"};
const size_t sc_dump_secret_count = sizeof(sc_dump_secret_keys) / sizeof(sc_dump_secret_keys[0]);

bool sc_dump_is_secret(const char *key)
{
    for (size_t i = 0; i < sc_dump_secret_count; ++i) {
        if (std::strcmp(key, sc_dump_secret_keys[i]) == 0) {
            return true;
        }
    }
    return false;
}
