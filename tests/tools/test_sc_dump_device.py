# SPDX-License-Identifier: MIT
"""The dump of the host's sc_dump against the device's own build of it, run
under the emulator: over a table of profiles that a 64-bit PC and the 32-bit
device read differently, both give the same output, byte for byte, and the
same exit status. The host tool shows the device's record; the device's build
is the judge of what that record is. Every 32-bit target's suite runs it
(ARMv7 hard float, ARMv5TE soft float, MIPS32 little-endian), so the host
tool stands for each of those cores and ABIs alike."""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

import driver

HOST = []
DEVICE = []
EXAMPLES = ""

BOARD = 'board_type="BOARD_K17" ipc_sensor="7"'

# (what, the file's bytes)
PROFILES = [
    ("support_rtc 2^32", b'<dvr %s support_rtc="4294967296"/>' % BOARD.encode()),
    ("support_rtc 2^32 on a board without RTC", b'<dvr board_type="BOARD_K40" support_rtc="4294967296"/>'),
    ("just past each end", b'<dvr %s http_port="2147483648" https_port="-2147483649"/>' % BOARD.encode()),
    ("past 64 bits", b'<dvr %s http_port="99999999999999999999" https_port="-99999999999999999999"/>'
     % BOARD.encode()),
    ("blanks, sign, rest", b'<dvr %s http_port=" +4294967297x" https_port="\t-4294967297 7"/>' % BOARD.encode()),
    ("channel_num bounds the PTZ keys", b'<dvr %s channel_num="4294967297" ptz_chn0_type="1" ptz_chn5_type="5" '
     b'ptz_chn31_type="4294967299"/>' % BOARD.encode()),
    ("negative channel_num", b'<dvr %s channel_num="-4294967295" ptz_chn0_type="1"/>' % BOARD.encode()),
    ("sensor decides the board", b'<dvr board_type="BOARD_K17" ipc_sensor="4294967303" support_rtc="1"/>'),
    ("stream buffers", b'<dvr %s sb_main_count_0="8589934592" sb_ai_description_count_1="-8589934593"/>'
     % BOARD.encode()),
    ("board number", b'<dvr board_type="99999999999BOARD" support_rtc="1"/>'),
    ("floating", b'<dvr %s white_led_max_power_ratio="1e400" support_rtc="0"/>' % BOARD.encode()),
    ("bytes above 0x7f", b'<dvr %s board_name="\xe9t\xe9 \xff\x80" eth="&#233;&#x1F600;"/>' % BOARD.encode()),
    ("declared UTF-8", b'<?xml version="1.0" encoding="UTF-8"?><dvr %s board_name="&#233;&#x1F600;"/>'
     % BOARD.encode()),
    ("p2pagents", b'<dvr %s p2pagents="a(x);;b(y(z))w;c(" />' % BOARD.encode()),
]


def run(tool, args, name, data):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(data)
        env = {k: v for k, v in os.environ.items() if k not in ("SIMBOARD_DIR", "LD_PRELOAD")}
        proc = subprocess.run(tool + args + [name], cwd=tmp, env=env, capture_output=True, timeout=120)
    return proc.returncode, proc.stdout, proc.stderr


class HostAgainstDevice(unittest.TestCase):
    def compare(self, name, data):
        for args in (["--json", "--hw-id", "0"], ["--hw-id", "2"]):
            with self.subTest(args=args):
                host = run(HOST, args, name, data)
                device = run(DEVICE, args, name, data)
                self.assertEqual(host[0], device[0], host[2])
                self.assertEqual(host[1].decode("utf-8", "replace").splitlines(),
                                 device[1].decode("utf-8", "replace").splitlines())
                self.assertEqual(host[2].decode("utf-8", "replace").splitlines(),
                                 device[2].decode("utf-8", "replace").splitlines())

    def test_profiles(self):
        for label, data in PROFILES:
            with self.subTest(label):
                self.compare("dvr.xml", data)

    def test_examples(self):
        for name in sorted(os.listdir(EXAMPLES)):
            if name.endswith(".xml"):
                with self.subTest(name):
                    with open(os.path.join(EXAMPLES, name), "rb") as f:
                        self.compare(name, f.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the host's sc_dump")
    parser.add_argument("--emulator", required=True, help="command that runs a target program")
    parser.add_argument("--examples", required=True)
    parser.add_argument("tool", help="the device's sc_dump")
    args = driver.options(parser)
    global HOST, DEVICE, EXAMPLES
    if not os.access(args.host, os.X_OK):
        # The test command builds the default preset first.
        sys.exit(driver.prerequisite_missing("no host sc_dump at %s: build the default preset first" % args.host))
    HOST = [os.path.abspath(args.host)]
    DEVICE = shlex.split(args.emulator) + [os.path.abspath(args.tool)]
    EXAMPLES = os.path.abspath(args.examples)
    driver.run_tests()


if __name__ == "__main__":
    main()
