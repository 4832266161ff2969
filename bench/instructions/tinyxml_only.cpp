// SPDX-License-Identifier: MIT
// The peer of one whole run of do_before_app in bench/count-instructions.sh:
// a program linked like it, to the base library, TinyXML and the C++
// runtime, that only lets TinyXML load "dvr.xml" from the working directory,
// finds the dvr element and releases the document. What do_before_app costs
// above it is its own work: reading the keys, the hardware probe, the clock.
#include "base_log.h"

#include <tinyxml.h>

int main()
{
    TiXmlDocument doc("dvr.xml");
    const bool loaded = doc.LoadFile() && doc.FirstChildElement("dvr") != nullptr;
    doc.Clear();
    // The base library is loaded and used, as by do_before_app; the empty
    // message prints nothing.
    __wrap_printf("%s", "");
    return loaded ? 0 : -1;
}
