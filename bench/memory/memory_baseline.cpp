// SPDX-License-Identifier: MIT
// The floor that do_before_app's memory is measured against: a program that
// does nothing, linked like do_before_app to the base library, TinyXML and
// the C++ runtime, so that their loading and start-up costs cancel out.
#include "base_log.h"

#include <tinyxml.h>

int main()
{
    // One use of each library, so that none is dropped at link time; an
    // empty document parses nothing and the empty message prints nothing.
    TiXmlDocument doc;
    doc.Parse("");
    __wrap_printf("%s", "");
    return 0;
}
