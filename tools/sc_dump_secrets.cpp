// The list of secret keys (see sc_dump_secrets.h).
#include "sc_dump_secrets.h"

#include <cstring>

namespace
{

// The device's default password.
const char *const SC_DUMP_SECRET_KEYS[] = {"default_pwd"};

} // namespace

bool sc_dump_is_secret(const char *key)
{
    for (const char *secret : SC_DUMP_SECRET_KEYS) {
        if (std::strcmp(key, secret) == 0) {
            return true;
        }
    }
    return false;
}
