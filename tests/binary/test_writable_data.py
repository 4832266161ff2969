# SPDX-License-Identifier: MIT
"""Every table of the product stays in read-only data: the writable data of
its objects is exactly the process-wide state, and what the toolchain itself
places there. A table that the compiler cannot build at compile time lands in
writable memory, filled at start-up, and shows up here."""

import argparse
import re
import subprocess
import unittest

import driver

ARGS = None

# Demangled names, each with the reason it may be written.
STATE = {
    "sc_config": "the profile record",
    "g_sc_config_loaded": "the profile's loaded flag",
    "g_hw_id": "the hardware-variant probe's cache",
    "g_rtc_fd": "the RTC descriptor",
    "get_tick_count::cell": "the tick cache",
}
TOOLCHAIN = [
    # <iostream>, which TinyXML's header includes with its STL setting,
    # defines one initialiser object per file.
    (re.compile(r"^std::__ioinit$"), "the stream library's initialiser object"),
    # Filled by the dynamic linker for exception handling.
    (re.compile(r"^DW\.ref\."), "the unwinder's references"),
]

# Sections the program writes; relocated-then-read-only data is not among them.
WRITABLE = re.compile(r"^(\.data|\.bss|\.sdata|\.sbss|\.tdata|\.tbss|\*COM\*)")
READ_ONLY_AFTER_RELOCATION = re.compile(r"^\.data\.rel\.ro")

# objdump -t: address, flags, section, size, name. Data objects carry "O".
SYMBOL = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(?:\.hidden )?(.+)$")


def writable_objects(path):
    out = subprocess.run(
        [ARGS.objdump, "-t", "-C", path], capture_output=True, text=True, check=True
    ).stdout
    found = []
    for line in out.splitlines():
        m = SYMBOL.match(line)
        if not m or "O" not in m.group(1):
            continue
        section, name = m.group(2), m.group(3)
        if WRITABLE.match(section) and not READ_ONLY_AFTER_RELOCATION.match(section):
            found.append((name, section))
    return found


# How the demanglers name a local static that the compiler renamed.
CLONE_SUFFIX = re.compile(r"( \((?:\.\d+)+\)| \[clone \.\d+\])$")


def allowed(name):
    name = CLONE_SUFFIX.sub("", name)
    return name in STATE or any(p.match(name) for p, _ in TOOLCHAIN)


class WritableData(unittest.TestCase):
    def test_only_the_process_state_is_writable(self):
        seen = set()
        for path in ARGS.objects:
            for name, section in writable_objects(path):
                seen.add(CLONE_SUFFIX.sub("", name))
                with self.subTest(object=path, symbol=name):
                    self.assertTrue(allowed(name), f"{name} in {section}")
        # The check reads what it means to: the state is there.
        self.assertLessEqual(set(STATE), seen)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--objects", required=True, action="append",
                        help="object files, separated by ';'")
    ARGS = driver.options(parser)
    ARGS.objects = [p for arg in ARGS.objects for p in arg.split(";") if p]
    driver.run_tests()


if __name__ == "__main__":
    main()
