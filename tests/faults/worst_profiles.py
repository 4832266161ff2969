#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Profiles at the edges of what the loader accepts, built from the bounds in
sc/sc_profile_bounds.h, for the fault sweep, the stack test and the
footprint benchmark.

  worst_profiles.py OUTDIR      writes each profile as OUTDIR/NAME.xml

Every profile here is accepted by the bounds and loads; each sets
support_rtc to 1 so that a load that quietly lost it shows.
"""

import re
import sys
from pathlib import Path

BOUNDS_HEADER = Path(__file__).resolve().parents[2] / "sc" / "sc_profile_bounds.h"


def bounds():
    """The limits of sc_profile_bounds.h by macro name, SC_PROFILE_BYTES_MAX..."""
    text = BOUNDS_HEADER.read_text()
    found = {name: int(value) for name, value in re.findall(r"#define (SC_PROFILE_\w+_MAX) (\d+)u", text)}
    if set(found) != {"SC_PROFILE_BYTES_MAX", "SC_PROFILE_ELEMENTS_MAX", "SC_PROFILE_NODES_MAX",
                      "SC_PROFILE_ATTRIBUTES_MAX"}:
        raise SystemExit(f"worst_profiles: unexpected bounds in {BOUNDS_HEADER}: {found}")
    return found


def _names(count):
    """count distinct short attribute names, none of them a key."""
    return ["a%x" % i for i in range(count)]


def _check(name, doc, b):
    """The profile sits within every bound: it is meant to be accepted."""
    assert len(doc) <= b["SC_PROFILE_BYTES_MAX"], (name, len(doc))
    assert doc.count(b"<") <= b["SC_PROFILE_NODES_MAX"], (name, doc.count(b"<"))
    assert doc.count(b"=") <= b["SC_PROFILE_ATTRIBUTES_MAX"], (name, doc.count(b"="))
    elements = len(re.findall(rb"<[A-Za-z_:\x7f-\xff]", doc))
    assert elements <= b["SC_PROFILE_ELEMENTS_MAX"], (name, elements)
    return doc


def most_memory(b):
    """Every bound reached at once, each where it costs the parse the most
    memory: every '=' an attribute of its own (the smallest attribute costs
    TinyXML a whole object), every element nested (the deepest recursion),
    every other '<' a declaration, the largest node TinyXML makes from so few
    bytes, each followed by a text, and the bytes left over one text, whose
    string TinyXML grows a character at a time."""
    size, elements, nodes, attributes = (b[k] for k in ("SC_PROFILE_BYTES_MAX", "SC_PROFILE_ELEMENTS_MAX",
                                                        "SC_PROFILE_NODES_MAX", "SC_PROFILE_ATTRIBUTES_MAX"))
    head = b'<dvr support_rtc="1"' + b"".join(b' %s=""' % n.encode() for n in _names(attributes - 1)) + b">"
    nested = elements - 1
    opens, closes = b"<a>" * nested, b"</a>" * nested
    # dvr, its end tag and each nested element's two tags are '<' too.
    declarations = nodes - 2 - 2 * nested
    inner = b"<?xml ?>t" * declarations
    tail = closes + b"</dvr>"
    left = size - len(head) - len(opens) - len(inner) - len(tail)
    return _check("most_memory", head + opens + inner + b"x" * left + tail, b)


def deepest(b):
    """Every element nested, and nothing else: the deepest recursion alone."""
    nested = b["SC_PROFILE_ELEMENTS_MAX"] - 1
    return _check("deepest", b'<dvr support_rtc="1">' + b"<a>" * nested + b"</a>" * nested + b"</dvr>", b)


def most_nodes(b):
    """Every '<' a node of its own with a text after it."""
    pieces = b["SC_PROFILE_NODES_MAX"] - 2
    return _check("most_nodes", b'<dvr support_rtc="1">' + b"<!---->t" * pieces + b"</dvr>", b)


def most_attributes(b):
    """Every '=' an attribute of dvr, with names and values long enough that
    each lives on the heap, up to the size bound."""
    attributes = b["SC_PROFILE_ATTRIBUTES_MAX"]
    frame = len(b'<dvr support_rtc="1"/>')
    # Each is ' ' name '="' value '"': name and value of one length.
    each = (b["SC_PROFILE_BYTES_MAX"] - frame) // (attributes - 1)
    half = (each - 4) // 2
    attrs = b"".join(b' %s="%s"' % (n.encode().ljust(half, b"k"), b"v" * (each - 4 - half))
                     for n in _names(attributes - 1))
    return _check("most_attributes", b'<dvr support_rtc="1"' + attrs + b"/>", b)


def long_values(b):
    """Values far longer than any real one in each kind of key: integers of
    thousands of digits (past the C library's own buffer for a number),
    support_rtc's among them, a floating value as long, a text, p2pagents past
    its work buffer, and a long attribute name. Its p2pagents logs a message
    (an entry without its ')') and is read before the floating key: a
    conversion that fails after it must fail the load with the one message
    all the same."""
    digits = b"7" * 3000
    # support_rtc itself among them: a conversion that failed quietly would
    # leave it 0, and the run would set the clock without the RTC.
    doc = (b'<dvr support_rtc="' + b"0" * 3000 + b'1" channel_num="' + digits + b'" ipc_sensor=" -' + digits +
           b'" white_led_max_power_ratio="0.' + digits + b'" board_type="' + b"B" * 3000 +
           b'" p2pagents="a(x;' + b"n(z);" * 600 + b'" sb_main_count_1="' + digits + b'" ptz_chn0_type="' + digits +
           b'" ' + b"n" * 3000 + b'="1" sales_channel="smb"/>')
    return _check("long_values", doc, b)


def largest(b):
    """The size bound exactly, a real profile's worth of keys and the rest one
    comment."""
    head = b'<?xml version="1.0" encoding="UTF-8"?>\n<dvr support_rtc="1" channel_num="2" board_type="x"/>\n<!--'
    tail = b"-->\n"
    return _check("largest", head + b"c" * (b["SC_PROFILE_BYTES_MAX"] - len(head) - len(tail)) + tail, b)


PROFILES = {
    "most_memory": most_memory,
    "deepest": deepest,
    "most_nodes": most_nodes,
    "most_attributes": most_attributes,
    "long_values": long_values,
    "largest": largest,
}


def build(name):
    return PROFILES[name](bounds())


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name in PROFILES:
        (out / f"{name}.xml").write_bytes(build(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
