# SPDX-License-Identifier: MIT
"""The dump of the host's sc_dump against the device's own build of it, run
under the emulator: over a table of profiles that a 64-bit PC and the 32-bit
device read differently, both give the same output, byte for byte, and the
same exit status. The host tool shows the device's record; the device's build
is the judge of what that record is. Every 32-bit target's suite runs it
(ARMv7 hard float, ARMv5TE soft float, MIPS32 little-endian), so the host
tool stands for each of those cores and ABIs alike."""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

import driver
from sc_dump_helpers import boot_on, outcome, run_on_files
from simboard import Runner

HOST = []
DEVICE = []
EXAMPLES = ""
RUNNER = None  # the device's program on the simulated board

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


def references():
    """Decimal and hexadecimal character references at and around 2^31, 2^32
    and 2^64, and past them by a digit and a letter; written as TinyXML
    alone reads them (its digits are those after the last '#'), and behind
    a first byte of a character that takes the '&' in."""
    for base in (2**31, 2**32, 2**64):
        for delta in (-1, 0, 1, 49, 55, 97):
            yield "&#%d;" % (base + delta)
            yield "&#x%x;" % (base + delta)
    for code in (2**32 + 49, 2**32 + 97):
        yield "&##%d;" % code
        yield "&#a#%d;" % code
        yield "\udcc3&#%d;" % code


UTF8 = '<?xml version="1.0" encoding="UTF-8"?>\n'
BASE = {"board_type": "BOARD_K17", "ipc_sensor": "7", "support_rtc": "1", "board_name": "NVR", "ptz_chn5_type": "1"}
# Where the reference goes in each key's value: the keys the boot rests on,
# an ordinary text, the PTZ channels' bound, and an attribute the device
# never reads, one edit from a boot key.
PLACES = {"support_rtc": "{}1", "board_type": "BOARD_K1{}", "ipc_sensor": "{}", "board_name": "NVR{}",
          "channel_num": "{}", "suport_rtc": "{}1"}
BOOT_KEYS = ("support_rtc", "board_type", "ipc_sensor")
# The checks that look at an attribute's name alone.
NAME_ONLY = {"unknown-attribute", "stream-buffer-set", "ptz-leading-zero", "ptz-past-array"}
# The fields each key's value decides, where they are not the key's own.
DECIDES = {"board_type": {"board_type", "board_type_num"}, "channel_num": {"channel_num", "ptz_chn_type"}}
REPORT = re.compile(r'^(?P<file>[^:]+):[\d:]*: (?P<severity>\w+): (?P<text>.*) \[(?P<check>[a-z0-9-]+)\]$')


def reference_profiles():
    """(name, bytes, the key with the reference, declared UTF-8)"""
    n = 0
    for ref in references():
        for key, place in PLACES.items():
            for head in (UTF8, ""):
                attrs = dict(BASE, **{key: place.format(ref)})
                text = head + "<dvr %s/>" % " ".join('%s="%s"' % kv for kv in attrs.items())
                yield "p%03d.xml" % n, text.encode("utf-8", "surrogateescape"), key, bool(head)
                n += 1


class CharacterReferences(unittest.TestCase):
    """The host's claims where its TinyXML may read a character reference
    otherwise than the device's: held against the device's own sc_dump, and
    the device's boot verdict against the program on the simulated board."""

    @staticmethod
    def run_all(tool, profiles):
        proc = run_on_files(tool, [(name, data) for name, data, _, _ in profiles], "--json", "--hw-id", "0")
        objects = {o["file"]: o for o in json.loads(proc.stdout)}
        reports = {}
        for line in proc.stderr.decode("utf-8", "replace").splitlines():
            m = REPORT.match(line)
            assert m, line
            reports.setdefault(m["file"], []).append((m["check"], line))
        return objects, reports

    def test_host_claims(self):
        profiles = list(reference_profiles())
        host, host_reports = self.run_all(HOST, profiles)
        device, device_reports = self.run_all(DEVICE, profiles)
        flagged_count = 0
        for name, data, key, utf8 in profiles:
            with self.subTest(data.decode("utf-8", "replace")):
                h, d = host[name], device[name]
                hr, dr = host_reports.get(name, []), device_reports.get(name, [])
                # The device's own build reads it as the device: nothing to flag.
                self.assertNotIn("char-ref-device", [c for c, _ in dr])
                flagged = [line for c, line in hr if c == "char-ref-device"]
                if not flagged:
                    self.assertEqual((h, hr), (d, dr))
                    continue
                flagged_count += 1
                self.assertTrue(utf8)
                self.assertEqual(len(flagged), 1)
                self.assertIn('"%s" value holds' % key, flagged[0])
                # Every field and every boot member the host still gives is
                # the device's.
                unknown = DECIDES.get(key, {key})
                self.assertEqual({k: v for k, v in h.items() if k not in unknown | {"boot"}},
                                 {k: v for k, v in d.items() if k not in unknown | {"boot"}})
                said = {k: v for k, v in h["boot"].items() if v is not None and v != "unknown"}
                self.assertEqual(said, {k: d["boot"][k] for k in said})
                self.assertEqual(h["boot"]["clock"] == "unknown", key in BOOT_KEYS)
                # And every other report is one the device's build gives too.
                others = [line for c, line in hr if c != "char-ref-device"]
                self.assertEqual([line for line in others if line not in [l for _, l in dr]], [])
                # And the host gives every report of the device's build that
                # rests on nothing it cannot know: those of other attributes,
                # and those of this one's name, but the reports that rest on
                # its value.
                place = flagged[0].partition(": ")[0] + ":"
                resting = {"board-unknown", "rtc-board-lacks"} if key in BOOT_KEYS else \
                    {"ptz-past-channel-num"} if key == "channel_num" else set()
                missed = [line for c, line in dr if line not in [l for _, l in hr] and c not in resting and
                          (c in NAME_ONLY or not line.startswith(place))]
                self.assertEqual(missed, [])
        # The sweep reaches the references that differ.
        self.assertGreater(flagged_count, 10)

    def test_device_verdict_on_the_board(self):
        profiles = [p for p in reference_profiles() if p[2] in BOOT_KEYS and p[3]]
        device, _ = self.run_all(DEVICE, profiles)
        for name, data, _, _ in profiles:
            with self.subTest(data.decode("utf-8", "replace")):
                self.assertEqual(boot_on(RUNNER, data), outcome(device[name]["boot"]["clock"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the host's sc_dump")
    parser.add_argument("--emulator", required=True, help="command that runs a target program")
    parser.add_argument("--examples", required=True)
    parser.add_argument("--exe", required=True, help="the device's do_before_app")
    parser.add_argument("--lib", required=True, help="the simulated board")
    parser.add_argument("tool", help="the device's sc_dump")
    args = driver.options(parser)
    global HOST, DEVICE, EXAMPLES, RUNNER
    if not os.access(args.host, os.X_OK):
        # The test command builds the default preset first.
        sys.exit(driver.prerequisite_missing("no host sc_dump at %s: build the default preset first" % args.host))
    HOST = [os.path.abspath(args.host)]
    DEVICE = shlex.split(args.emulator) + [os.path.abspath(args.tool)]
    EXAMPLES = os.path.abspath(args.examples)
    RUNNER = Runner(args.exe, args.lib, args.emulator)
    driver.run_tests()


if __name__ == "__main__":
    main()
