#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The instructions that one ELF object's code costs a program, from a
callgrind output file: the inclusive cost of every call made from outside
the object into it (what it calls in turn included), so that calls from the
object into itself are not counted twice.

  callgrind-calls-into.py CALLGRIND_OUT OBJECT_SUFFIX

Prints the count. bench/count-instructions.sh leaves the simulated board's
own work out of a whole run with it.
"""

import sys


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    path, suffix = sys.argv[1], sys.argv[2]
    objects = {}  # compressed id -> name, shared by ob= and cob=
    ob = None  # the object of the current function
    cob = None  # the object of the next call's target, when given
    pending_call = False
    ir = None  # the column of Ir among the events
    total = 0
    with open(path) as f:
        for line in f:
            if pending_call:
                pending_call = False
                target_inside = (cob if cob is not None else ob).endswith(suffix)
                if target_inside and not ob.endswith(suffix):
                    total += int(line.split()[1 + ir])
                cob = None
                continue
            if line.startswith("events:"):
                ir = line.split()[1:].index("Ir")
            elif line.startswith(("ob=", "cob=")):
                key, value = line.rstrip("\n").split("=", 1)
                if value.startswith("("):
                    ident, _, name = value.partition(")")
                    ident += ")"
                    if name:
                        objects[ident] = name.strip()
                    value = objects[ident]
                if key == "ob":
                    ob = value
                    cob = None
                else:
                    cob = value
            elif line.startswith("calls="):
                pending_call = True
    if ir is None:
        raise SystemExit(f"callgrind-calls-into: no events line in {path}")
    print(total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
