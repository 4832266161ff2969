# SPDX-License-Identifier: MIT
"""sc_dump from the outside: the example profile through --json against the
XML file as Python reads it, the reading rules seen through the dump, every
report, the exit statuses, the masking of secrets, the hardware variant, the
boot summary, the 32-bit device's integers, the silent changes and the
schema, with xmllint as its judge.

The expected values come from the XML itself and the rules written here, not
from the loader's key list."""

import argparse
import json
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import driver
import simboard
from sc_dump_helpers import run_on_files

TOOL = []  # the command that runs sc_dump, emulator first; set from the command line
EXAMPLE = ""
EXAMPLES = ""  # the folder of example profiles
MAN_PAGE = ""
DOCS_PAGE = ""  # the profile writer's page, docs/profiles.md
LONG_BITS = 0  # of the tool's own long: 32 as on the device, or 64
VERSION = ""  # the project's
SIMBOARD = ""  # the simulated board's library, for runs on the host only
MIN_TIME_TEXT = "2019-07-03 00:00:00 UTC"

# Texts whose field is not 32 bytes wide; every other text's is.
WIDTHS = {
    "eth": 16,
    "ap_def_country_code": 16,
    "cell_name": 16,
    "board_type": 128,
    "ntp_server": 128,
    "push_server": 128,
    "update_server": 128,
    "manufacture_server": 128,
    "cloudserver": 128,
}
P2P_TEXT = 128  # name and zone of a p2p agent
P2P_ENTRIES = 8
PTZ_ENTRIES = 32
SALES_CHANNELS = {"normal": 1, "vantel": 2, "smb": 3}
SUB1G = ["sub1g_type", "support_sub1g_rxtx", "support_sub1g_flash", "support_sub1g_apply", "support_dingdong"]
SECRET = "default_pwd"
MASK = "********"
SB_KEY = re.compile(r"^(sb_\w+)_(\d+)$")
PTZ_KEY = re.compile(r"^ptz_chn(\d+)_type$")
# A report: the file with the line and column where known, the severity,
# what the device does, and the name of the check.
REPORT = re.compile(r"^(?P<place>[^:\n]+(?::\d+){0,2}): (?P<severity>warning|error|fatal): "
                    r"(?P<text>.*) \[(?P<check>[a-z0-9-]+)\]$")
SEEN_CHECKS = set()  # every check some test's run has shown
# What every fatal report ends with: what the device does with such a file.
LOAD_FAILS = "; the device's start-up then exits with status 255 and leaves the clock and the RTC as they are"


def c_int(value):
    """What %d makes of a value: leading blanks, a sign, digits; else None."""
    m = re.match(r"[ \t\n\v\f\r]*([+-]?\d+)", value)
    return int(m.group(1)) if m else None


def c_text(value, width):
    """The bytes a field of this width keeps, as the JSON string gives them."""
    return value.encode("utf-8")[: width - 1].decode("utf-8", "surrogateescape")


def split_p2pagents(value):
    """name(zone);... by the loader's rules, as (name, zone) pairs."""
    agents = []
    if not value:
        return agents
    work = value.encode("utf-8")[:1023].decode("utf-8", "surrogateescape")
    entries = work.split(";")
    for entry in entries[:P2P_ENTRIES]:
        name, bracket, rest = entry.partition("(")
        zone = ""
        if bracket:
            close = rest.rfind(")")
            zone = rest if close < 0 else rest[:close]
        agents.append((c_text(name, P2P_TEXT), c_text(zone, P2P_TEXT)))
    return agents


# A board of the table, whatever the sensor, with an RTC, and no RTC in the
# product: a profile without the two keys the start-up reads would have their
# absence reported.
KNOWN_BOARD = 'board_type="BOARD_K01" support_rtc="0"'
BOOT_KEYS = {"board_type": "BOARD_K01", "support_rtc": "0"}


def profile(attrs, declaration=True):
    """A profile with these attributes, values escaped for XML, and the boot
    keys of KNOWN_BOARD on the element's own line where the attributes do not
    name them."""
    parts = []
    for name, value in attrs:
        value = value.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")
        parts.append('%s="%s"' % (name, value))
    head = '<?xml version="1.0" encoding="UTF-8"?>\n' if declaration else ""
    named = {name for name, _ in attrs}
    boot = "".join(' %s="%s"' % kv for kv in BOOT_KEYS.items() if kv[0] not in named)
    return head + "<dvr" + boot + "\n  " + "\n  ".join(parts) + " />\n"


class Run:
    def __init__(self, proc):
        self.status = proc.returncode
        self.stdout = proc.stdout
        self.stderr = proc.stderr.decode("utf-8", "replace")
        self.stderr_bytes = proc.stderr
        found = [m for m in map(REPORT.match, self.stderr.splitlines()) if m]
        # The place and the text of each report of a file that loads, and the
        # checks of all, in the order written.
        self.reports = ["%s: %s" % (m["place"], m["text"]) for m in found if m["severity"] != "fatal"]
        fatal = [m for m in found if m["severity"] == "fatal"]
        assert all(m["text"].endswith(LOAD_FAILS) for m in fatal), self.stderr
        self.fatal = ["%s: %s" % (m["place"], m["text"][: -len(LOAD_FAILS)]) for m in fatal]
        self.checks = [m["check"] for m in found]
        self.severities = [m["severity"] for m in found]
        SEEN_CHECKS.update(self.checks)

    def json(self):
        def unique(pairs):
            names = [k for k, _ in pairs]
            assert len(names) == len(set(names)), "repeated members"
            return dict(pairs)

        def not_json(constant):
            raise ValueError("%s is not JSON" % constant)

        data = json.loads(self.stdout.decode("utf-8"), object_pairs_hook=unique, parse_constant=not_json)
        # Every object names its file and says whether it loaded; a dump's
        # members apart from those are the record's and the boot's.
        assert isinstance(data.pop("file"), str), data
        if data["loaded"] is True:
            del data["loaded"]
        return data

    def record_and_boot(self):
        """The record's lines and the boot summary's, apart."""
        text = self.stdout.decode("utf-8", "surrogateescape")
        record, blank, boot = text.partition("\n\n")
        assert blank, "no boot summary after the record"
        return record, boot

    def lines(self):
        out = {}
        for line in self.record_and_boot()[0].splitlines():
            name, eq, value = line.partition("=")
            assert eq and name not in out, line
            out[name] = value
        return out


def run_tool(*args, text=None, raw=None, name="dvr.xml"):
    """Runs sc_dump on a file made of text (or raw bytes), or on args alone."""
    env = {k: v for k, v in os.environ.items() if k not in ("SIMBOARD_DIR", "LD_PRELOAD")}
    with tempfile.TemporaryDirectory() as tmp:
        files = []
        if text is not None or raw is not None:
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(raw if raw is not None else text.encode("utf-8"))
            files = [path]
        proc = subprocess.run(TOOL + list(args) + files, cwd=tmp, env=env, capture_output=True, timeout=120)
    return Run(proc)


def run_files(files, *args):
    """Runs sc_dump on several files, given as (name, bytes or None for no
    such file), named in that order after args."""
    return Run(run_on_files(TOOL, files, *args))


def strict_json(data):
    """JSON as RFC 8259 has it and nothing more: no repeated member, no NaN or
    infinity, no control in a string."""
    def unique(pairs):
        names = [k for k, _ in pairs]
        if len(names) != len(set(names)):
            raise ValueError("repeated members in %r" % names)
        return dict(pairs)

    def not_json(constant):
        raise ValueError("%s is not JSON" % constant)

    return json.loads(data.decode("utf-8"), strict=True, object_pairs_hook=unique, parse_constant=not_json)


def dump(attrs, *args, **kw):
    return run_tool("--json", "--hw-id", "0", *args, text=profile(attrs), **kw)


class ExampleProfile(unittest.TestCase):
    """Every attribute of the example lands in the dump by the rule of its kind."""

    @classmethod
    def setUpClass(cls):
        cls.attrs = ET.parse(EXAMPLE).getroot().attrib
        cls.example = run_tool("--json", "--show-secrets", "--hw-id", "0", EXAMPLE)
        cls.data = cls.example.json()
        cls.boot = cls.data.pop("boot")

    def test_loads_without_reports(self):
        self.assertEqual(self.example.status, 0, self.example.stderr)
        self.assertEqual(self.example.reports, [])
        # A clean profile leaves standard error empty, with or without a variant.
        for args in ((), ("--hw-id", "0"), ("--json",)):
            with self.subTest(args=args):
                run = run_tool(*args, EXAMPLE)
                self.assertEqual((run.status, run.stderr_bytes), (0, b""))

    def test_every_attribute_lands(self):
        d = self.data
        touched = set()
        channels = c_int(self.attrs["channel_num"])
        for name, value in self.attrs.items():
            with self.subTest(name):
                sb, ptz = SB_KEY.match(name), PTZ_KEY.match(name)
                if sb:
                    field, index = sb.group(1), int(sb.group(2))
                    self.assertIn(index, (0, 1))
                    self.assertEqual(d[field][index], c_int(value))
                    touched.add(field)
                elif ptz:
                    self.assertLess(int(ptz.group(1)), channels)
                    self.assertEqual(d["ptz_chn_type"][int(ptz.group(1))], c_int(value))
                    touched.add("ptz_chn_type")
                elif name == "p2pagents":
                    agents = split_p2pagents(value)
                    self.assertGreater(len(agents), 1)
                    self.assertEqual(d["p2pagents_count"], len(agents))
                    got = [(a["name"], a["zone"]) for a in d["p2pagents"]]
                    self.assertEqual(got, agents + [("", "")] * (P2P_ENTRIES - len(agents)))
                    touched.update(("p2pagents", "p2pagents_count"))
                elif name == "sales_channel":
                    self.assertEqual(d[name], SALES_CHANNELS.get(value, 0))
                    touched.add(name)
                elif name == "board_type":
                    self.assertEqual(d[name], c_text(value, WIDTHS[name]))
                    self.assertEqual(d["board_type_num"], c_int(value) or 0)
                    touched.update((name, "board_type_num"))
                elif isinstance(d[name], str):
                    self.assertEqual(d[name], c_text(value, WIDTHS.get(name, 32)))
                    touched.add(name)
                elif isinstance(d[name], float):
                    self.assertEqual(d[name], float(value))
                    touched.add(name)
                else:
                    self.assertIs(type(d[name]), int)
                    self.assertEqual(d[name], c_int(value))
                    touched.add(name)
        # The example fills every field, and the PTZ entries past channel_num stay 0.
        self.assertEqual(set(d) - touched, set())
        self.assertEqual(d["ptz_chn_type"][channels:], [0] * (PTZ_ENTRIES - channels))
        self.assertEqual(len(d["ptz_chn_type"]), PTZ_ENTRIES)
        self.assertEqual(len(d["p2pagents"]), P2P_ENTRIES)

    def test_lines_say_the_same(self):
        lines = run_tool("--show-secrets", "--hw-id", "0", EXAMPLE).lines()
        expected = {}
        for name, value in self.data.items():
            if name == "p2pagents":
                for i, agent in enumerate(value):
                    expected["%s[%d].name" % (name, i)] = agent["name"]
                    expected["%s[%d].zone" % (name, i)] = agent["zone"]
            elif isinstance(value, list):
                for i, v in enumerate(value):
                    expected["%s[%d]" % (name, i)] = str(v)
            else:
                expected[name] = value if isinstance(value, str) else repr(value)
        self.assertEqual(lines, expected)
        self.assertEqual(list(lines)[:4], ["firmware_version_prefix", "config_version", "class", "board_type"])


class TextWidths(unittest.TestCase):
    """W - 1 characters are kept whole and one more is cut, for every text."""

    @classmethod
    def setUpClass(cls):
        example = run_tool("--json", "--hw-id", "0", EXAMPLE).json()
        cls.texts = [k for k, v in example.items() if isinstance(v, str)]

    def test_every_text_at_its_width(self):
        self.assertEqual(len(self.texts), 36)
        self.assertEqual(sorted(set(WIDTHS.values()) | {32}), [16, 32, 128])
        for extra in (0, 1):
            with self.subTest(extra=extra):
                values = {}
                for i, name in enumerate(self.texts):
                    width = WIDTHS.get(name, 32)
                    values[name] = ("%02d" % i + "abcdefghij" * 13)[: width - 1 + extra]
                run = dump(values.items(), "--show-secrets")
                d = run.json()
                for name, value in values.items():
                    self.assertEqual(d[name], value[: WIDTHS.get(name, 32) - 1], name)
                cut = sorted(re.search(r'"(\w+)" value is', r).group(1) for r in run.reports
                             if " value is " in r)
                self.assertEqual(cut, sorted(self.texts) if extra else [])
                # board_type holds no board of the table, which is reported too.
                self.assertEqual([r for r in run.reports if " value is " not in r],
                                 [r for r in run.reports if "BOARD_CODE_UNKNOWN" in r])
                self.assertEqual(len(run.reports), len(cut) + 1)

    def test_utf8_cut_inside_a_character(self):
        # 13 ASCII bytes and a 2-byte character fill eth's 15 exactly; a
        # 3-byte one loses its last byte, and the JSON keeps the other two as
        # bytes.
        for value in ("a" * 13 + "é", "a" * 13 + "€"):
            with self.subTest(value):
                got = dump([("eth", value)]).json()["eth"]
                self.assertEqual(got.encode("utf-8", "surrogateescape"), value.encode("utf-8")[:15])

    def test_bytes_outside_utf8_survive(self):
        # Without a declaration TinyXML passes the bytes through as they are.
        rng = random.Random(2019)
        alphabet = [b for b in range(0x20, 0x100) if chr(b) not in '"&<']
        values = [
            "é€😀".encode("utf-8") + b"\xff",
            b"\xed\xa0\x80 surrogate",
            b"\xc0\xaf overlong",
            b"\xf4\x90\x80\x80 past U+10FFFF",
            b"\xe2\x82A cut short \x7f",
        ]
        values += [bytes(rng.choice(alphabet) for _ in range(rng.randrange(1, 40))) for _ in range(20)]
        for value in values:
            raw = b'<dvr board_type="BOARD_K01" board_name="' + value + b'" eth="\\x"/>'
            with self.subTest(value=value):
                run = run_tool("--json", "--hw-id", "0", raw=raw)
                got = run.json()["board_name"]
                self.assertEqual(got.encode("utf-8", "surrogateescape"), value[:31])
                # Valid UTF-8 as characters, and only the other bytes escaped.
                self.assertEqual(got, value[:31].decode("utf-8", "surrogateescape"))
                self.assertEqual(run.json()["eth"], "\\x")
                # The plain form: \xHH for what is not UTF-8, backslash doubled.
                line = run_tool("--hw-id", "0", raw=raw).lines()["board_name"]
                back = re.sub(rb"\\x([0-9a-f]{2})|\\\\",
                              lambda m: bytes([int(m.group(1), 16)]) if m.group(1) else b"\\",
                              line.encode("utf-8", "surrogateescape"))
                self.assertEqual(back, value[:31])


class ReadingRules(unittest.TestCase):
    def test_names_matched_whole(self):
        run = dump([("Channel_num", "5"), ("support_tcp_connx", "1"), ("support_tcp_con", "1")])
        d = run.json()
        self.assertEqual((d["channel_num"], d["support_tcp_conn"]), (0, 0))
        self.assertEqual(run.status, 1)
        self.assertEqual(len(run.reports), 3, run.reports)
        self.assertIn('unknown attribute "Channel_num" is ignored; did you mean "channel_num"?', run.reports[0])
        self.assertIn('"support_tcp_connx" is ignored; did you mean "support_tcp_conn"?', run.reports[1])
        self.assertIn('"support_tcp_con" is ignored; did you mean "support_tcp_conn"?', run.reports[2])

    def test_stream_buffer_suffixes(self):
        run = dump([("sb_main_count_0", "4"), ("sb_main_count_1", "2"), ("sb_main_count_2", "9"),
                    ("sb_talk_count_1", "3")])
        d = run.json()
        self.assertEqual(d["sb_main_count"], [4, 2])
        self.assertEqual(d["sb_talk_count"], [0, 3])
        self.assertEqual(run.reports, [run.reports[0]])
        self.assertRegex(run.reports[0], r':5:3: "sb_main_count_2" is not read: stream-buffer keys end in _0 or _1$')

    def test_integers_as_percent_d(self):
        for value in ("42", " 42", "-3", "+7", "007", "0x10", "2147483647", "-2147483648"):
            with self.subTest(value):
                run = dump([("http_port", value)])
                self.assertEqual(run.json()["http_port"], c_int(value))
        self.assertEqual(dump([("http_port", "0x10")]).status, 1, "x10 is ignored")

    def test_floating_reads_back_exactly(self):
        for value in ("0.75", "0.1", "1e-3", "-0", "1e308", "5e-324", "2.2250738585072014e-308", "3"):
            with self.subTest(value):
                got = dump([("white_led_max_power_ratio", value)]).json()["white_led_max_power_ratio"]
                self.assertEqual(repr(float(got)), repr(float(value)))
        self.assertIsNone(dump([("white_led_max_power_ratio", "nan")]).json()["white_led_max_power_ratio"])

    def test_ptz_channels_bounded(self):
        attrs = [("channel_num", "3")] + [("ptz_chn%d_type" % i, str(10 + i)) for i in (0, 2, 3)]
        run = dump(attrs)
        self.assertEqual(run.json()["ptz_chn_type"][:4], [10, 0, 12, 0])
        self.assertEqual(len(run.reports), 1)
        self.assertIn('"ptz_chn3_type" is not read: channel_num is 3', run.reports[0])

    def test_board_type_and_sensors(self):
        d = dump([("board_type", "123XYZ"), ("ipc_sensor", "abc")]).json()
        self.assertEqual((d["board_type"], d["board_type_num"], d["ipc_sensor"]), ("123XYZ", 123, 0))


class Reports(unittest.TestCase):
    """Each kind of report, one line on standard error, and exit status 1."""

    # (what, attributes, the check, the report's text, how many reports if not 1)
    CASES = [
        ("unknown, nothing near", [("zzzz", "1")], "unknown-attribute", r'unknown attribute "zzzz" is ignored$'),
        ("integer not a number", [("support_rtc", "abc")], "not-a-number",
         r'"support_rtc" value "abc" is not a number: it is ignored$'),
        ("integer, empty", [("support_rtc", "")], "not-a-number", r'"support_rtc" value "" is not a number'),
        ("integer with more text", [("http_port", "80x")], "trailing-text",
         r'"http_port" value "80x" reads as 80: "x" is ignored$'),
        ("integer, decimals", [("channel_num", "4.7")], "trailing-text",
         r'"channel_num" value "4.7" reads as 4: ".7" is ignored$'),
        ("floating not a number", [("white_led_max_power_ratio", "W")], "not-a-number",
         r'"white_led_max_power_ratio" value "W" is not a number'),
        ("floating with more text", [("white_led_max_power_ratio", "0.5W")], "trailing-text",
         r'reads as 0.5: "W" is ignored$'),
        ("sensor not a number", [("ipc_sensor", "x7")], "not-a-number", r'"ipc_sensor" value "x7" is not a number'),
        ("above 32 bits", [("https_port", "3000000000")], "int-range",
         r'"https_port" value "3000000000" is outside the 32-bit range'),
        ("below 32 bits", [("https_port", "-2147483649")], "int-range", r"outside the 32-bit range"),
        ("far outside", [("https_port", "99999999999999999999")], "int-range", r"outside the 32-bit range"),
        ("text cut", [("board_name", "B" * 40)], "text-cut",
         r'"board_name" value is 40 bytes long: the field keeps the first 31, "B{31}"$'),
        ("p2pagents without )", [("p2pagents", "a(x;b(y)")], "p2pagents-unclosed",
         r'"p2pagents" entry 0 "a\(x" has no \'\)\' after its \'\(\': the zone is all the rest, "x"$'),
        ("p2pagents, text after )", [("p2pagents", "a(b(c))d")], "p2pagents-after-close",
         r'entry 0 "a\(b\(c\)\)d": "d" after the last \'\)\' is dropped$'),
        ("p2pagents past the eighth", [("p2pagents", ";".join("n%d(z)" % i for i in range(10)))], "p2pagents-extra-entries",
         r'"p2pagents" has more than 8 entries: the rest is ignored, "n8\(z\);n9\(z\)"$'),
        ("p2pagents name cut", [("p2pagents", "n" * 130 + "(z)")], "text-cut",
         r"entry 0 name is 130 bytes long: the field keeps the first 127"),
        # The one name left is cut too.
        ("p2pagents value cut", [("p2pagents", "x" * 1100)], "p2pagents-over-buffer",
         r'"p2pagents" value is 1100 bytes long: only the first 1023', 2),
        ("PTZ past 32", [("channel_num", "40"), ("ptz_chn32_type", "1")], "ptz-past-array",
         r'"ptz_chn32_type" is not read: there are 32 PTZ channel entries'),
        ("PTZ leading zero", [("channel_num", "4"), ("ptz_chn01_type", "1")], "ptz-leading-zero",
         r'"ptz_chn01_type" is not read: channel numbers carry no leading zeros'),
        ("PTZ without channel_num", [("ptz_chn0_type", "1")], "ptz-past-channel-num",
         r'"ptz_chn0_type" is not read: channel_num is 0$'),
        ("PTZ value not a number", [("channel_num", "1"), ("ptz_chn0_type", "q")], "not-a-number",
         r'"ptz_chn0_type" value "q" is not a number'),
        ("stream buffer not a number", [("sb_main_count_1", "q")], "not-a-number",
         r'"sb_main_count_1" value "q" is not a number'),
        ("sales channel", [("sales_channel", "Normal")], "sales-channel-unknown",
         r'"sales_channel" value "Normal" names no sales channel: the code is 0$'),
    ]

    def test_each_report(self):
        for label, attrs, check, pattern, *count in self.CASES:
            with self.subTest(label):
                run = dump(attrs)
                self.assertEqual(run.status, 1, run.stderr)
                self.assertEqual(len(run.reports), count[0] if count else 1, run.reports)
                self.assertEqual(run.checks[0], check)
                # The place is that of the last attribute, the one at fault.
                self.assertRegex(run.reports[0], r"^\S+dvr\.xml:%d:3: " % (len(attrs) + 2) + ".*" + pattern)
                run.json()  # the dump is whole regardless
                # Silenced, the check leaves the file clean.
                quiet = dump(attrs, *[a for c in set(run.checks) for a in ("--no-check", c)])
                self.assertEqual((quiet.status, quiet.reports), (0, []), quiet.stderr)

    def test_quiet_values(self):
        # Values a device reads as written: nothing to report.
        run = dump([("http_port", " 80 "), ("board_type", "BOARD_K01"), ("sales_channel", ""),
                    ("p2pagents", "a(x);b"), ("white_led_max_power_ratio", "1e-3"), ("eth", "e" * 15),
                    ("channel_num", "2"), ("ptz_chn1_type", "-1"), ("class", "")])
        self.assertEqual((run.status, run.reports), (0, []), run.stderr)

    def test_reports_in_file_order(self):
        run = dump([("b", "1"), ("support_rtc", "x"), ("a", "1")])
        self.assertEqual([int(r.split(":")[1]) for r in run.reports], [3, 4, 5])
        # Whichever part of the tool finds them: the board's verdict at
        # support_rtc, an entity, an unknown key, then a second element.
        text = ('<dvr board_type="BOARD_K40"\n  support_rtc="1"\n  board_name="a&#0;"\n  zzzz="1"/>\n'
                '<dvr/>\n')
        run = run_tool("--hw-id", "0", text=text)
        self.assertEqual(run.checks, ["rtc-board-lacks", "entity-undefined", "unknown-attribute", "second-dvr"])
        self.assertEqual([int(r.split(":")[1]) for r in run.reports], [2, 3, 4, 5])
        self.assertEqual(run.severities, ["error", "error", "warning", "error"])

    def test_no_check(self):
        attrs = [("zzzz", "1"), ("http_port", "80x")]
        self.assertEqual(dump(attrs).checks, ["unknown-attribute", "trailing-text"])
        for args, checks in ((("--no-check", "unknown-attribute"), ["trailing-text"]),
                             (("--no-check=trailing-text",), ["unknown-attribute"]),
                             (("--no-check", "text-cut"), ["unknown-attribute", "trailing-text"]),
                             (("--no-check", "trailing-text", "--no-check", "unknown-attribute"), [])):
            with self.subTest(args):
                run = dump(attrs, *args)
                self.assertEqual(run.checks, checks)
                self.assertEqual(run.status, 1 if checks else 0)
        # A name the table does not hold, and a check of a file that does not
        # load, are refused.
        for args, words in ((("--no-check", "unknown_attribute"), "no check is named unknown_attribute"),
                            (("--no-check", "xml-error"), "a file that does not load cannot pass")):
            with self.subTest(args):
                run = dump(attrs, *args)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertIn(words, run.stderr)
        run = run_tool("--no-check")
        self.assertEqual(run.status, 2)
        self.assertIn("takes the name of a check", run.stderr)

    def test_loader_messages_stay_off_standard_output(self):
        run = dump([("p2pagents", "a(x")])
        self.assertIn("zoneend is null.\n", run.stderr)
        self.assertNotIn(b"zoneend", run.stdout)
        self.assertEqual(run.json()["p2pagents"][0], {"name": "a", "zone": "x"})


def device_int(value):
    """What the 32-bit device's %d stores: the number, saturated to 32 bits."""
    n = c_int(value)
    return None if n is None else max(-2**31, min(2**31 - 1, n))


class Boot(unittest.TestCase):
    """What the start-up does with the clock, in JSON and in words, from the
    board table as written out here."""

    # (what, attributes, board code, board name, board has RTC, clock, words of the board line)
    CASES = [
        ("board with RTC", [("board_type", "BOARD_K17"), ("ipc_sensor", "7"), ("support_rtc", "1")],
         12, "BOARD_K17", True, "from_rtc", "board code 12 (BOARD_K17 with image sensor 7)"),
        ("profile without RTC", [("board_type", "BOARD_K17"), ("ipc_sensor", "7"), ("support_rtc", "0")],
         12, "BOARD_K17", True, "minimum", "board code 12"),
        ("board without RTC, profile claims one", [("board_type", "BOARD_K40"), ("support_rtc", "1")],
         27, "BOARD_K40", False, "minimum_board_without_rtc", "board code 27 (BOARD_K40, whatever"),
        ("board without RTC, profile agrees", [("board_type", "BOARD_K40"), ("support_rtc", "0")],
         27, "BOARD_K40", False, "minimum", "board code 27"),
        ("no RTC by sensor", [("board_type", "BOARD_K35"), ("ipc_sensor", "19"), ("support_rtc", "1")],
         46, "BOARD_K35", False, "minimum_board_without_rtc", "board code 46 (BOARD_K35 with image sensor 19)"),
        ("RTC by sensor", [("board_type", "BOARD_K35"), ("ipc_sensor", "20"), ("support_rtc", "1")],
         45, "BOARD_K35", True, "from_rtc", "board code 45"),
        ("row's code for other sensors", [("board_type", "BOARD_K10"), ("ipc_sensor", "0"), ("support_rtc", "1")],
         1, "BOARD_K10", True, "from_rtc", "BOARD_K10 with a sensor its row does not pair, image sensor 0"),
        ("row's code for other sensors, no RTC", [("board_type", "BOARD_K56"), ("ipc_sensor", "3"),
                                                  ("support_rtc", "7")],
         51, "BOARD_K56", False, "minimum_board_without_rtc", "board code 51"),
        ("row does not pair the sensor", [("board_type", "BOARD_K17"), ("ipc_sensor", "3"), ("support_rtc", "1")],
         81, None, True, "from_rtc", "the row of BOARD_K17 does not pair image sensor 3"),
        ("name not in the table", [("board_type", "BOARD_K86"), ("support_rtc", "1")],
         81, None, True, "from_rtc", 'board_type "BOARD_K86" is not in the board table'),
        ("another letter case", [("board_type", "board_k40"), ("support_rtc", "0")],
         81, None, True, "minimum", "is not in the board table"),
        ("row does not pair the sensor, profile without RTC", [("board_type", "BOARD_K17"), ("ipc_sensor", "99"),
                                                               ("support_rtc", "0")],
         81, None, True, "minimum", "the row of BOARD_K17 does not pair image sensor 99"),
        ("empty board_type", [("board_type", ""), ("support_rtc", "1")],
         81, None, True, "from_rtc", "the profile names no board_type"),
        ("support_rtc outside 32 bits", [("board_type", "BOARD_K40"), ("support_rtc", "4294967296")],
         27, "BOARD_K40", False, "minimum_board_without_rtc", "board code 27"),
    ]

    def test_each_profile(self):
        for label, attrs, code, name, has_rtc, clock, words in self.CASES:
            with self.subTest(label):
                run = dump(attrs)
                attrib = dict(attrs)
                support_rtc = device_int(attrib.get("support_rtc", "0"))
                self.assertEqual(run.json()["boot"], {
                    "board_code": code, "board_table_name": name, "board_has_rtc": has_rtc,
                    "support_rtc": support_rtc, "clock": clock, "hw_id": 0})
                # The summary's reports, and only those where nothing else is wrong.
                boot_reports = [r for r in run.reports if "BOARD_CODE_UNKNOWN" in r or "has no RTC" in r]
                expected = (code == 81) + (clock == "minimum_board_without_rtc")
                self.assertEqual(len(boot_reports), expected, run.reports)
                self.assertEqual(run.status, 1 if run.reports else 0, run.stderr)
                if clock == "minimum_board_without_rtc":
                    self.assertTrue(any(("support_rtc is %d, but %s (board code %d) has no RTC: when /dev/rtc0 "
                                         "opens, the device sets the clock to the minimum %s at every boot and "
                                         "never reads or writes the RTC; if /dev/rtc0 does not open, it leaves the clock "
                                         "as it is") % (support_rtc, name, code, MIN_TIME_TEXT) in r
                                        for r in boot_reports), boot_reports)
                # The unknown board code matters only where the device asks the RTC.
                for r in boot_reports:
                    if "BOARD_CODE_UNKNOWN" in r:
                        self.assertIn(words, r)
                        self.assertEqual("never looks the board up at boot" in r, support_rtc == 0, r)
                        self.assertEqual("counts it as a board with an RTC" in r, support_rtc != 0, r)
                        if support_rtc == 0:
                            self.assertNotIn("RTC access", r)
                # In words, after the record.
                _, boot = run_tool("--hw-id", "0", text=profile(attrs)).record_and_boot()
                lines = boot.splitlines()
                self.assertEqual(lines[0], "At boot, with this profile:")
                self.assertIn(words, lines[1])
                self.assertEqual(lines[2].startswith("  board has an RTC: yes"), has_rtc)
                self.assertEqual(lines[3], "  support_rtc: %d" % support_rtc)
                self.assertIn(MIN_TIME_TEXT, lines[4])
                self.assertEqual("RTC is never read or written" in lines[4], clock == "minimum_board_without_rtc")
                self.assertEqual(lines[4].startswith("  clock: taken from the RTC when /dev/rtc0 opens;"),
                                 clock == "from_rtc")
                # Without an RTC in the profile the device never opens the device.
                self.assertEqual(lines[4].endswith("; if /dev/rtc0 does not open, the clock is left as it is"),
                                 clock != "minimum", lines[4])

    def test_support_rtc_by_its_sign(self):
        # Any value but 0 claims an RTC, a negative one too: the device then
        # asks the board, and reads the RTC where the board has one.
        for board, has_rtc in (("BOARD_K01", True), ("BOARD_K40", False)):
            for value in ("-2147483648", "-1", "0", "1", "2147483647"):
                with self.subTest(board=board, support_rtc=value):
                    clock = ("minimum" if int(value) == 0 else
                             "from_rtc" if has_rtc else "minimum_board_without_rtc")
                    boot = dump([("board_type", board), ("support_rtc", value)]).json()["boot"]
                    self.assertEqual((boot["support_rtc"], boot["clock"]), (int(value), clock))
                    words = run_tool("--hw-id", "0", text=profile([("board_type", board), ("support_rtc", value)]))
                    line = words.record_and_boot()[1].splitlines()[4]
                    self.assertEqual(line.startswith("  clock: taken from the RTC"), clock == "from_rtc", line)
                    self.assertEqual("RTC is never read or written" in line, clock == "minimum_board_without_rtc")

    def test_the_report_sits_at_its_attribute(self):
        run = dump([("http_port", "80"), ("board_type", "BOARD_K40"), ("support_rtc", "1")])
        self.assertEqual(len(run.reports), 1)
        self.assertRegex(run.reports[0], r"dvr\.xml:5:3: support_rtc is 1")
        run = dump([("board_type", "BOARD_K17"), ("ipc_sensor", "3"), ("support_rtc", "1")])
        self.assertRegex(run.reports[0], r"dvr\.xml:4:3: board code 81 .*logs that it does not know the sensor")

    def test_hw_id_unknown_without_a_variant(self):
        run = run_tool("--json", text=profile([("support_rtc", "0")]))
        self.assertIsNone(run.json()["boot"]["hw_id"])
        self.assertIn("hardware variant: unknown", run_tool(text=profile([])).record_and_boot()[1])

    # The board table's names: BOARD_K01 to BOARD_K85.
    BOARD_NAMES = ["BOARD_K%02d" % i for i in range(1, 86)]

    @staticmethod
    def distance(a, b):
        row = list(range(len(b) + 1))
        for i, ca in enumerate(a, 1):
            prev, row[0] = row[0], i
            for j, cb in enumerate(b, 1):
                prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
        return row[-1]

    def test_unknown_board_names_the_near_one(self):
        # (board_type, the words of how the near name differs, the board
        # code with it and image sensor 10, where one alone is near)
        cases = [
            ("BOARD_K53 ", "differs only in blank space", 48),
            ("board_k53", "differs only in letter case", 48),
            (" Board_K40\t", "differs only in letter case and blank space", 27),
            ("BOARD-K53", "is one character away (letter case and blank space aside)", 48),
            # Nine names one character away: none is a guess, the list is named.
            ("board_k0", "is one character away (letter case and blank space aside)", None),
            ("BOARD_K533", "is one character away (letter case and blank space aside)", None),
            # Exactly as many as are named: BOARD_K35, BOARD_K53 and BOARD_K55.
            ("BOARD_K535", "is one character away (letter case and blank space aside)", None),
            ("BORD_K40", "is one character away (letter case and blank space aside)", 27),
            ("NVR-8", None, None),
        ]
        for text, how, code in cases:
            with self.subTest(text=text):
                bare = re.sub(r"[ \t\n\v\f\r]", "", text).upper()
                near = [n for n in self.BOARD_NAMES if n == bare] or \
                       [n for n in self.BOARD_NAMES if self.distance(n, bare) == 1]
                run = dump([("board_type", text), ("ipc_sensor", "10"), ("support_rtc", "1")])
                self.assertEqual(run.checks, ["board-unknown"])
                report = run.reports[0]
                head = 'board_type "%s" is not in the board table' % plain(text.encode())
                self.assertIn(head + ";", report)
                if how is None:
                    self.assertEqual(near, [])
                    self.assertIn(head + "; the device counts it", report)
                    continue
                if len(near) > 3:
                    self.assertIn(head + "; %d names of the table are near it, each of which %s: sc_dump "
                                  "--list-boards lists them; " % (len(near), how), report)
                    continue
                names = ['"%s"' % n for n in near]
                listed = names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]
                which = (", which %s (with it, board code %d)" % (how, code) if code is not None
                         else ", each of which %s" % how)
                self.assertIn(head + "; the table has " + listed + which + "; ", report)


class ListBoards(unittest.TestCase):
    """--list-boards, plain and JSON, against the board lookup each profile
    gets and against the codes written out in Boot.CASES."""

    @classmethod
    def setUpClass(cls):
        run = run_tool("--list-boards", "--json")
        assert (run.status, run.stderr) == (0, ""), run.stderr
        cls.boards = strict_json(run.stdout)
        cls.plain = run_tool("--list-boards")

    def claims(self):
        """(name, sensor, board code, has RTC) for each sensor a row pairs
        and for one it does not."""
        for b in self.boards:
            for p in b["by_sensor"]:
                yield b["name"], p["sensor"], p["board_code"], p["has_rtc"]
            yield b["name"], 9999, b["board_code"], b["has_rtc"]

    def test_names(self):
        self.assertEqual([b["name"] for b in self.boards], Boot.BOARD_NAMES)
        for b in self.boards:
            self.assertEqual(set(b), {"name", "board_code", "has_rtc", "by_sensor"})
            for p in b["by_sensor"]:
                self.assertEqual(set(p), {"sensor", "board_code", "has_rtc"})

    def test_plain_says_the_same(self):
        def words(code, has_rtc):
            return "board code %d%s, %s" % (code, " (BOARD_CODE_UNKNOWN)" if code == 81 else "",
                                            "RTC" if has_rtc else "no RTC")
        expected = []
        for b in self.boards:
            pairs = "".join("image sensor %d: %s; " % (p["sensor"], words(p["board_code"], p["has_rtc"]))
                            for p in b["by_sensor"])
            expected.append("%s: %s%s%s" % (b["name"], pairs, "any other image sensor: " if pairs else "",
                                            words(b["board_code"], b["has_rtc"])))
        self.assertEqual((self.plain.status, self.plain.stdout.decode().splitlines()), (0, expected))

    def test_each_claim_is_the_lookups(self):
        claims = list(self.claims())
        files = [("%d.xml" % i, profile([("board_type", name), ("ipc_sensor", str(sensor)), ("support_rtc", "1")])
                  .encode()) for i, (name, sensor, _, _) in enumerate(claims)]
        boots = [o["boot"] for o in strict_json(run_files(files, "--json", "--hw-id", "0").stdout)]
        self.assertEqual([(b["board_code"], b["board_has_rtc"]) for b in boots],
                         [(code, has_rtc) for _, _, code, has_rtc in claims])

    def test_the_codes_written_out(self):
        boards = {b["name"]: b for b in self.boards}
        for label, attrs, code, _, has_rtc, _, _ in Boot.CASES:
            a = dict(attrs)
            if a.get("board_type") in boards:
                with self.subTest(label):
                    b = boards[a["board_type"]]
                    sensor = int(a.get("ipc_sensor", "0"))
                    entry = next((p for p in b["by_sensor"] if p["sensor"] == sensor), b)
                    self.assertEqual((entry["board_code"], entry["has_rtc"]), (code, has_rtc))

    def test_alone(self):
        run = run_tool("--list-boards", EXAMPLE)
        self.assertEqual((run.status, run.stdout), (2, b""))


class Examples(unittest.TestCase):
    """Every example loads without a report, with the boot it is written for."""

    BOOTS = {
        "dvr.xml": {"board_code": 12, "board_table_name": "BOARD_K17", "board_has_rtc": True,
                    "support_rtc": 1, "clock": "from_rtc", "hw_id": 0},
        "ipc-no-rtc.xml": {"board_code": 17, "board_table_name": "BOARD_K27", "board_has_rtc": True,
                           "support_rtc": 0, "clock": "minimum", "hw_id": 0},
        "battery-cam-board-without-rtc.xml": {"board_code": 48, "board_table_name": "BOARD_K53",
                                              "board_has_rtc": False, "support_rtc": 0,
                                              "clock": "minimum", "hw_id": 0},
    }

    def test_each_example(self):
        self.assertEqual(sorted(f for f in os.listdir(EXAMPLES) if f.endswith(".xml")), sorted(self.BOOTS))
        for name, boot in self.BOOTS.items():
            with self.subTest(name):
                run = run_tool("--json", "--hw-id", "0", os.path.join(EXAMPLES, name))
                self.assertEqual((run.status, run.reports), (0, []), run.stderr)
                self.assertEqual(run.json()["boot"], boot)
                # Every attribute is a key that lands in the record as Python reads it.
                attrs = ET.parse(os.path.join(EXAMPLES, name)).getroot().attrib
                d = run.json()
                for key in ("board_type", "support_rtc", "ipc_sensor"):
                    if key in attrs:
                        expected = attrs[key] if key == "board_type" else c_int(attrs[key])
                        self.assertEqual(d[key], expected)


class DeviceIntegers(unittest.TestCase):
    """The dump shows what the 32-bit device stores, whatever this machine's
    long: a number outside 32 bits saturates, and what depends on it follows."""

    def test_outside_32_bits(self):
        for value in ("4294967296", "2147483648", "-2147483649", "99999999999999999999",
                      "-99999999999999999999", " 4294967297x", "+18446744073709551616"):
            with self.subTest(value):
                run = dump([("support_rtc", value)])
                self.assertEqual(run.json()["support_rtc"], device_int(value))
                self.assertEqual(len(run.reports), 1, run.reports)
                self.assertIn('"support_rtc" value "%s" is outside the 32-bit range: the device stores %d'
                              % (value, device_int(value)), run.reports[0])

    def test_the_bounds_of_32_bits(self):
        # The ends of the range load as written; one past either is reported.
        for value, outside in (("2147483647", False), ("-2147483648", False), ("2147483648", True),
                               ("-2147483649", True)):
            with self.subTest(value):
                run = dump([("http_port", value)])
                self.assertEqual(run.json()["http_port"], device_int(value))
                self.assertEqual(run.checks, ["int-range"] if outside else [], run.stderr)

    def test_channel_num_bounds_as_on_the_device(self):
        # 4294967297 is 1 on a 64-bit PC: there only channel 0 would be read.
        run = dump([("channel_num", "4294967297"), ("ptz_chn0_type", "5"), ("ptz_chn31_type", "9")])
        d = run.json()
        self.assertEqual(d["channel_num"], 2**31 - 1)
        self.assertEqual((d["ptz_chn_type"][0], d["ptz_chn_type"][31]), (5, 9))

    def test_every_integer_kind(self):
        run = dump([("ipc_sensor", "4294967303"), ("sb_main_count_1", "-4294967296"),
                    ("channel_num", "1"), ("ptz_chn0_type", "8589934592"),
                    ("board_type", "99999999999X")])
        d = run.json()
        self.assertEqual(d["ipc_sensor"], 2**31 - 1)
        self.assertEqual(d["sb_main_count"], [0, -2**31])
        self.assertEqual(d["ptz_chn_type"][0], 2**31 - 1)
        # The text stays as written; the board number saturates.
        self.assertEqual((d["board_type"], d["board_type_num"]), ("99999999999X", 2**31 - 1))


class CharacterReferences(unittest.TestCase):
    """A character reference past 32 bits, which TinyXML reads otherwise where
    long is wider than the device's: such a tool says that it cannot know the
    value, and claims nothing of the boot that rests on it; one whose long is
    the device's reads it as the device does and says nothing. The tool
    built for the device is held against the host's and the program on the
    simulated board in test_sc_dump_device.py."""

    HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n'

    def test_each_boot_key(self):
        unknown = "unknown: a key it rests on holds a character reference that the 32-bit device reads " \
                  "otherwise than this machine (sc_dump built for the device shows it)"
        # (the attributes, the boot members then not known, the summary's
        # lines that say so, from 0 for the board's)
        cases = [
            ('support_rtc="&#4294967393;1"', {"support_rtc", "clock"}, {2, 3}),
            # TinyXML's digits are those after the last '#' before the ';',
            # even past the value's quote.
            ('support_rtc="&#a#4294967345;"', {"support_rtc", "clock"}, {2, 3}),
            ('support_rtc="&#" eth="#4294967345;"', {"support_rtc", "clock"}, {2, 3}),
            ('board_type="BOARD_K1&#4294967351;"', {"board_code", "board_table_name", "board_has_rtc", "clock"},
             {0, 3}),
            ('ipc_sensor="&#8589934599;"', {"board_code", "board_table_name", "board_has_rtc", "clock"}, {0, 3}),
            # Without an RTC in the profile the board does not matter.
            ('ipc_sensor="&#4294967351;" support_rtc="0"', {"board_code", "board_table_name", "board_has_rtc"},
             {0}),
            ('board_name="NVR&#18446744073709551617;"', set(), set()),
        ]
        for attrs, members, lines in cases:
            with self.subTest(attrs):
                data = self.HEAD + '<dvr %s/>' % " ".join(dict.fromkeys(
                    [attrs] + ['%s="%s"' % kv for kv in (("board_type", "BOARD_K17"), ("ipc_sensor", "7"),
                                                         ("support_rtc", "1")) if kv[0] + "=" not in attrs]))
                run = run_files([("dvr.xml", data.encode())], "--json", "--hw-id", "0")
                words = run_files([("dvr.xml", data.encode())], "--hw-id", "0")
                boot = run.json()["boot"]
                summary = Run(subprocess.CompletedProcess([], 0, words.stdout, b"")).record_and_boot()[1]
                said = summary.splitlines()[1:6]
                if LONG_BITS == 32:
                    # What the device reads, with the reports that follow.
                    self.assertNotIn("char-ref-device", run.checks, run.stderr)
                    self.assertNotIn(None, [boot[k] for k in ("board_code", "board_has_rtc", "support_rtc")])
                    self.assertNotEqual(boot["clock"], "unknown")
                    self.assertNotIn(": unknown", summary)
                    continue
                self.assertEqual((run.checks, run.status), (["char-ref-device"], 1), run.stderr)
                self.assertIn("a character reference past 32 bits that the 32-bit device's TinyXML reads "
                              "otherwise than this machine's", run.reports[0])
                self.assertEqual({k for k, v in boot.items() if v in (None, "unknown")} - {"hw_id"}, members)
                self.assertEqual({i for i, line in enumerate(said) if line.endswith(unknown)}, lines, said)

    def test_where_both_read_alike(self):
        # Below 2^32 on this machine, past every character on both, in hex
        # (whose places past 32 bits wrap to 0 on both), or where TinyXML does
        # not read the text as UTF-8, or inside a character whose first byte
        # takes the '&' in (a byte that is no UTF-8 here): no report.
        for head, value in ((self.HEAD, "&#4294967295;1"), (self.HEAD, "&#x110000;1"),
                            (self.HEAD, "&#x100000061;1"), (self.HEAD, "&#4299161600;1"), ("", "&#4294967393;1"),
                            (self.HEAD, "\udcc3&#4294967393;1")):
            with self.subTest(head=head, value=value):
                data = head + '<dvr %s support_rtc="1" board_name="%s"/>' % (KNOWN_BOARD.split()[0], value)
                run = run_files([("dvr.xml", data.encode("utf-8", "surrogateescape"))], "--hw-id", "0")
                self.assertNotIn("char-ref-device", run.checks, run.stderr)


class SilentChanges(unittest.TestCase):
    """Each change a device makes without a word is one report line naming
    the attribute (or the place) and what the device holds."""

    def test_entities(self):
        # (value as written, declaration?) -> what XML makes of it is Python's
        # reading; what the device holds is the dump's.
        for raw, declared in (("a&b", False), ("&#x1F600;", False), ("&#233;", False), ("&#x1F600;", True),
                              ("&#233;", True), ("&amp;&lt;&gt;&quot;&apos;", False), ("&#65;&#x42;", False),
                              ("&foo;x", False), ("plain", False), ("&#0;z", False), ("&#xD800;", True),
                              ("&#x110000;", True), ("&#x0041;&#0065;", False)):
            with self.subTest(raw=raw, declared=declared):
                head = '<?xml version="1.0" encoding="UTF-8"?>\n' if declared else ""
                text = head + '<dvr %s\n  board_name="%s"/>' % (KNOWN_BOARD, raw)
                run = run_tool("--json", "--hw-id", "0", text=text)
                held = run.json()["board_name"]
                try:
                    xml = ET.fromstring(text.encode("utf-8")).attrib["board_name"]
                except ET.ParseError:
                    xml = None
                if xml == held:
                    self.assertEqual(run.reports, [])
                    continue
                self.assertEqual(len(run.reports), 1, run.reports)
                self.assertRegex(run.reports[0], r':%d:3: "board_name" value "%s" holds ' % (2 + declared, re.escape(raw)))
                shown = held.encode("utf-8", "surrogateescape")
                self.assertTrue(run.reports[0].endswith(
                    "the device reads \"%s\"" % "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02x" % b for b in shown)),
                    run.reports[0])

    def test_bytes_that_are_not_utf8(self):
        # The device keeps a value's bytes whatever the file declares: Latin-1
        # bytes are reported with their key, UTF-8 ones are not.
        for head, value, declared in (
                ('<?xml version="1.0" encoding="ISO-8859-1"?>\n', "Caméra".encode("latin-1"), "ISO-8859-1"),
                ('<?xml version="1.0" encoding="UTF-8"?>\n', "Caméra".encode("latin-1"), "UTF-8"),
                ("", "Außen".encode("latin-1"), None),
                ('<?xml version="1.0" encoding="ISO-8859-1"?>\n', "Caméra".encode("utf-8"), None)):
            with self.subTest(head=head, value=value):
                raw = head.encode() + b'<dvr %s\n  board_name="%s"/>\n' % (KNOWN_BOARD.encode(), value)
                run = run_tool("--json", "--hw-id", "0", raw=raw)
                self.assertEqual(run.json()["board_name"].encode("utf-8", "surrogateescape"), value)
                if declared is None and head:
                    self.assertEqual((run.status, run.reports), (0, []), run.stderr)
                    continue
                self.assertEqual((run.status, run.checks), (1, ["not-utf8"]), run.stderr)
                shown = "".join(chr(b) if b < 0x80 else "\\x%02x" % b for b in value)
                self.assertTrue(run.reports[0].endswith(
                    '%d:3: "board_name" value "%s" holds bytes that are not UTF-8%s: the device stores them as '
                    'they are' % (2 + bool(head), shown, ' (the file declares "%s")' % declared if declared else "")),
                    run.reports[0])

    def test_unquoted_values_as_tinyxml_reads_them(self):
        # TinyXML takes an unquoted value up to a blank, '/' or '>', '=' and
        # entities included: board_name is written once, without an entity.
        run = run_tool("--json", "--hw-id", "0",
                       text='<dvr note=x=board_name=&lt;admin&gt; board_name="NVR-8" %s/>' % KNOWN_BOARD)
        self.assertEqual(run.json()["board_name"], "NVR-8")
        self.assertEqual(run.checks, ["unknown-attribute", "unquoted-value"], run.stderr)
        self.assertEqual(run.reports[1], '%s:1:6: "note" value "x=board_name=&lt;admin&gt;" has no quotes: the device '
                         'reads it so, but other XML tools refuse the file; write it between quotes'
                         % run.reports[1].split(":")[0])

    # (what, text of the file, the report)
    DOCUMENTS = [
        ("text after the root element", '<dvr %s/>\n  trailing words' % KNOWN_BOARD,
         r':2:3: TinyXML stops reading at text outside every element, "trailing words": the device ignores'),
        # Places count as TinyXML counts them: a tab to the next multiple of 4.
        ("text after a tab", '<dvr %s/>\n\t<x/>words' % KNOWN_BOARD,
         r':2:9: TinyXML stops reading at text outside every element, "words": the device ignores'),
        ("a second dvr element", '<dvr %s/>\n<dvr support_rtc="1"/>' % KNOWN_BOARD,
         r':2:1: a second top-level <dvr> element is ignored: the device reads the one on line 1$'),
        ("text after a NUL byte", '<dvr %s/>\n\0<dvr/>' % KNOWN_BOARD,
         r':2:1: a NUL byte ends the text TinyXML reads: the device ignores the 7 bytes from there on$'),
        ("empty p2pagents entries", '<dvr %s p2pagents="a(x);;b(y);"/>' % KNOWN_BOARD,
         r'"p2pagents" entry 1 is empty: the device stores an agent with an empty name and zone$'),
        ("infinite value", '<dvr %s white_led_max_power_ratio="1e999"/>' % KNOWN_BOARD,
         r'"white_led_max_power_ratio" value "1e999" reads as inf: the device holds an infinity$'),
        ("NaN", '<dvr %s white_led_max_power_ratio="nan"/>' % KNOWN_BOARD,
         r'reads as nan: the device holds a value that is not a number$'),
        ("negative infinity", '<dvr %s white_led_max_power_ratio="-INF"/>' % KNOWN_BOARD,
         r'reads as -inf: the device holds an infinity$'),
    ]

    def test_documents(self):
        for label, text, pattern in self.DOCUMENTS:
            with self.subTest(label):
                run = run_tool("--json", "--hw-id", "0", raw=text.encode("utf-8"))
                self.assertEqual(run.status, 1, run.stderr)
                self.assertTrue(any(re.search(pattern, r) for r in run.reports), run.reports)
                run.json()
        # An empty entry at the end counts as well, and is the only report.
        run = dump([("p2pagents", "a(x);")])
        self.assertEqual(len(run.reports), 1)
        self.assertIn('entry 1 is empty', run.reports[0])
        # Blank space after the element is no text.
        self.assertEqual(run_tool("--hw-id", "0", text='<dvr %s/>\n \t\n' % KNOWN_BOARD).status, 0)


def plain(data):
    """The plain form of bytes: a control (C0, DEL, C1) and each byte outside
    UTF-8 as \\xHH byte by byte, a backslash doubled, the rest as it is."""
    out = []
    for ch in data.decode("utf-8", "surrogateescape"):
        o = ord(ch)
        if 0xDC80 <= o <= 0xDCFF:
            out.append("\\x%02x" % (o - 0xDC00))
        elif o < 0x20 or 0x7F <= o <= 0x9F:
            out.extend("\\x%02x" % b for b in ch.encode("utf-8"))
        else:
            out.append("\\\\" if ch == "\\" else ch)
    return "".join(out)


def failure_object(run):
    """The JSON object that says why a file does not load, as its last report
    in words says it."""
    m = REPORT.match(run.stderr.splitlines()[-1])
    place = [int(n) for n in m["place"].split(":")[1:]] + [None, None]
    return {"loaded": False, "check": m["check"], "severity": "fatal", "line": place[0], "column": place[1],
            "reason": m["text"]}


class ControlBytes(unittest.TestCase):
    """No byte of the file reaches a terminal as a control, in names, element
    names, values or excerpts, in words or in JSON."""

    # Every C0 byte and DEL; a C1 control alone and as UTF-8.
    CONTROLS = [bytes([b]) for b in range(0x20)] + [b"\x7f", b"\x9b", b"\xc2\x9b", b"\xc2\x85"]

    def clean(self, run):
        """Both outputs, byte by byte: UTF-8, no control but the line end."""
        for stream in (run.stdout, run.stderr_bytes):
            text = stream.decode("utf-8")  # strict: a byte outside UTF-8 fails
            bad = [ch for ch in text if ch != "\n" and (ord(ch) < 0x20 or 0x7F <= ord(ch) <= 0x9F)]
            self.assertEqual(bad, [], stream)

    def run_clean(self, *args, raw=None):
        run = run_tool(*args, raw=raw)
        self.clean(run)
        return run

    def test_values_and_excerpts(self):
        for c in self.CONTROLS:
            with self.subTest(c=c):
                raw = (b'<dvr board_type="BOARD_K01"\n  board_name="v' + c + b'w"\n  support_rtc="' + c +
                       b'"/>\nx' + c + b"y")
                run = self.run_clean("--json", "--hw-id", "0", raw=raw)
                if c == b"\0":
                    self.assertEqual((run.status, run.checks), (2, ["xml-error"]))
                    continue
                # The loader hands TinyXML line ends as LF; the JSON, read
                # strictly, gives the bytes the device holds.
                held = run.json()["board_name"].encode("utf-8", "surrogateescape")
                self.assertEqual(held, b"v" + (b"\n" if c == b"\r" else c) + b"w")
                h = plain(held[1:-1])
                # A blank that %d skips leaves no digits either.
                expected = ['error: "support_rtc" value "%s" is not a number: it is ignored [not-a-number]' % h,
                            'error: TinyXML stops reading at text outside every element, "x%sy": the device '
                            'ignores the rest of the file [text-after-root]' % h]
                # A C1 byte alone is no UTF-8, in both values.
                if c == b"\x9b":
                    expected[:0] = ['error: "%s" value "%s" holds bytes that are not UTF-8: the device stores them as '
                                    'they are [not-utf8]' % (k, v) for k, v in (("board_name", "v\\x9bw"),
                                                                                 ("support_rtc", "\\x9b"))]
                    expected[1], expected[2] = expected[2], expected[1]
                got = [l.partition(": ")[2] for l in run.stderr.splitlines() if REPORT.match(l)]
                self.assertEqual(got, expected)
                line = run_tool("--hw-id", "0", raw=raw)
                self.clean(line)
                self.assertEqual(line.lines()["board_name"], plain(held))

    def test_names(self):
        for c in self.CONTROLS:
            with self.subTest(c=c):
                # TinyXML takes DEL and every byte above 0x7F into a name,
                # and refuses a C0 byte there.
                named = c[0] >= 0x7F
                unknown = self.run_clean("--json", "--hw-id", "0", raw=b'<dvr %s\n  z%sz="1"/>'
                                         % (KNOWN_BOARD.encode(), c))
                raws = (b'<dvr a%sb="1" a%sb="2"/>' % (c, c), b"<r%sx>\n<dvr/></r%sx>" % (c, c))
                repeated, nested = (self.run_clean(raw=raw) for raw in raws)
                # With --json, the same reason as one object, read strictly.
                for run, raw in zip((repeated, nested), raws):
                    self.assertEqual(self.run_clean("--json", raw=raw).json(), failure_object(run))
                if not named:
                    for run in (repeated, nested):
                        self.assertEqual((run.status, run.severities), (2, ["fatal"]), run.stderr)
                    continue
                self.assertEqual(unknown.reports, [unknown.reports[0]])
                self.assertTrue(unknown.reports[0].endswith(':2:3: unknown attribute "z%sz" is ignored' % plain(c)),
                                unknown.reports)
                unknown.json()
                # Without a declaration TinyXML counts columns in bytes.
                self.assertEqual(repeated.fatal, ['%s:1:%d: cannot load: TinyXML: Error parsing Element.: attribute '
                                                  '"a%sb" is repeated in <dvr> (first on line 1)'
                                                  % (repeated.fatal[0].partition(":")[0], 13 + len(c), plain(c))])
                self.assertTrue(nested.fatal[0].endswith(
                    ":2: cannot load: no top-level <dvr> element; the one inside <r%sx> does not count" % plain(c)),
                    nested.fatal)

    def test_command_line(self):
        # An unknown option is echoed as a file's bytes are. An argument
        # cannot hold NUL.
        for c in self.CONTROLS[1:]:
            with self.subTest(c=c):
                run = self.run_clean(b"--x" + c + b"[2J")
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stderr.splitlines()[0], "sc_dump: unknown option --x%s[2J" % plain(c))


class LoadFailures(unittest.TestCase):
    """Exit status 2 with the reason, and nothing on standard output."""

    def check(self, run, pattern, check):
        self.assertEqual(run.status, 2, run.stderr)
        self.assertEqual(run.stdout, b"")
        self.assertEqual((run.checks, run.severities), ([check], ["fatal"]), run.stderr)
        self.assertRegex(run.fatal[0], pattern)

    def assert_bare_record(self, run):
        """The record of a profile that names only its board, KNOWN_BOARD:
        every other field zero or empty, and the boot of a board with an RTC
        and no support_rtc."""
        self.assertEqual((run.status, run.stderr), (0, ""))
        data = run.json()
        boot = data.pop("boot")
        self.assertEqual(boot, {"board_code": 0, "board_table_name": "BOARD_K01", "board_has_rtc": True,
                                "support_rtc": 0, "clock": "minimum", "hw_id": 0})
        self.assertEqual(data.pop("board_type"), "BOARD_K01")
        agents = data.pop("p2pagents")
        self.assertEqual(agents, [{"name": "", "zone": ""}] * P2P_ENTRIES)
        for name, value in data.items():
            self.assertIn(value, (0, "", [0] * len(value) if isinstance(value, list) else 0), name)

    # (what, arguments, the file's bytes or None for none, the fatal report's
    # pattern, its check)
    CASES = [
        ("missing", ["no-such.xml"], None, r"no-such\.xml: cannot load: .*No such file", "unreadable"),
        ("default file is dvr.xml here", [], None, r"^dvr\.xml: cannot load", "unreadable"),
        ("empty", [], b"", r"dvr\.xml: cannot load: .*empty", "xml-error"),
        ("ends inside the start tag", [], b'<dvr a="1"\n  b="2"',
         r"dvr\.xml:2:3: cannot load: TinyXML: Error parsing Element\.: the text ends inside the start tag of <dvr>$",
         "xml-error"),
        ("bad end tag", [], b'<dvr a="1">\n</dvx>', r"dvr\.xml:2:1: cannot load: TinyXML: Error reading end tag\.$",
         "xml-error"),
        ("no top-level dvr", [], b"<root/>", r"cannot load: no top-level <dvr> element$", "no-dvr"),
        ("dvr only inside another element", [], b"<root>\n<dvr/></root>",
         r"dvr\.xml:2: cannot load: no top-level <dvr> element; the one inside <root> does not count", "nested-dvr"),
    ]

    # TinyXML's words where they mislead, with the truer reason after them.
    UTF16 = '<?xml version="1.0"?><dvr board_type="BOARD_K01"/>'
    MISLEADING = [
        ("UTF-16 LE", b"\xff\xfe" + UTF16.encode("utf-16-le"),
         r"cannot load: TinyXML: Error document empty\.: UTF-16 is not read: save the profile as UTF-8$", "utf-16"),
        ("UTF-16 BE", b"\xfe\xff" + UTF16.encode("utf-16-be"), r"UTF-16 is not read", "utf-16"),
        ("UTF-16 LE without its mark", UTF16.encode("utf-16-le"), r"UTF-16 is not read", "utf-16"),
        ("UTF-16 BE without its mark", UTF16.encode("utf-16-be"), r"UTF-16 is not read", "utf-16"),
        ("binary", bytes(range(1, 40)) + b"\xff", r"cannot load: TinyXML: Error document empty\.: not an XML document",
         "not-xml"),
        ("words", b"just words", r"cannot load: TinyXML: Error document empty\.: not an XML document", "not-xml"),
        ("NUL first", b"\0<dvr/>", r"cannot load: TinyXML: Error document empty\.: not an XML document", "not-xml"),
        ("DOCTYPE with an internal subset",
         b'<?xml version="1.0"?>\n<!DOCTYPE dvr [<!ELEMENT dvr ANY>]>\n<dvr board_type="BOARD_K01"/>',
         r"dvr\.xml:2: cannot load: a DOCTYPE with an internal subset is not read", "doctype-subset"),
        ("text before dvr", b'<!-- c -->\nwords <dvr/>',
         r'dvr\.xml:2:1: cannot load: no top-level <dvr> element before TinyXML stops reading at text outside '
         r'every element, "words <dvr/>"', "no-dvr"),
    ]

    def test_each_failure(self):
        for label, args, raw, pattern, check in self.CASES:
            with self.subTest(label):
                self.check(run_tool("--hw-id", "0", *args, raw=raw), pattern, check)
        for label, raw, pattern, check in self.MISLEADING:
            with self.subTest(label):
                run = run_tool(raw=raw)
                self.check(run, pattern, check)
                self.assertNotIn("document empty.\n", run.stderr)

    def test_doctype_without_a_subset_is_read(self):
        self.assert_bare_record(run_tool("--json", "--hw-id", "0", raw=b'<!DOCTYPE dvr>\n<%s/>' % (
            b"dvr " + KNOWN_BOARD.encode())))

    def test_past_a_bound(self):
        # Far past any profile, as a device refuses it: the bound, the count
        # found and the limit.
        attrs = " ".join(f'a{i}="1"' for i in range(1280))
        for text, pattern in (
            ("<dvr %s>" % KNOWN_BOARD + "<x>" * 300 + "</x>" * 300 + "</dvr>",
             r"301 elements \('<' before a name\), more than the 64 a profile may have$"),
            (f"<dvr {KNOWN_BOARD} {attrs}/>", r"1282 attributes \('=' bytes\), more than the 1024 a profile may have$"),
            ("<dvr/>" + " " * 65531, r"65537 bytes, more than the 49152 "),
            # Where the counted bytes lie.
            (f"<dvr {KNOWN_BOARD} note='a=b=c'/>\n<!-- " + "k=1 " * 1100 + "-->",
             r"1105 attributes \('=' bytes\), more than the 1024 a profile may have: 1100 of them in comments, "
             r"2 in quoted values$"),
            ("<dvr a='<b<c'>\n<!--" + "<x>" * 300 + "-->" + "<y/>" * 3 + "</dvr>",
             r"306 elements \('<' before a name\), more than the 64 a profile may have: 300 of them in comments, "
             r"2 in quoted values$"),
            (f"<dvr {KNOWN_BOARD} a='<1'/>\n<!--" + "<1" * 300 + "-->",
             r"303 nodes \('<' bytes\), more than the 256 a profile may have: 301 of them in comments, "
             r"1 in quoted values$"),
        ):
            with self.subTest(pattern):
                self.check(run_tool(text=text), r"dvr\.xml: cannot load: " + pattern, "over-bound")
        self.assert_bare_record(run_tool("--json", "--hw-id", "0",
                                         text="<dvr %s>" % KNOWN_BOARD + "<x>" * 20 + "</x>" * 20 + "</dvr>"))

    def test_json_says_why(self):
        # With --json a file that does not load is one object too: the
        # reason and the place of the one fatal report.
        cases = [
            ("no-such.xml", None),
            ("dvr.xml", b'<?xml version="1.0"?>\n<dvr a="1"\n  a="2"/>'),
            ("dvr.xml", b"<dvr/>" + b" " * 65531),
            ("dvr.xml", b"<root/>"),
            ("dvr.xml", b"\xff\xfe" + '<dvr a="\x1b[2J"/>'.encode("utf-16-le")),
        ]
        for name, raw in cases:
            with self.subTest(raw=raw):
                run = run_tool("--json", raw=raw) if raw is not None else run_tool("--json", name)
                self.assertEqual(run.status, 2, run.stderr)
                self.assertEqual(run.json(), failure_object(run))

    def test_size_the_file_does_not_give(self):
        # A file whose size its type does not say (st_size 0) is read only to
        # one byte past the bound.
        path = "/proc/kallsyms"
        if not os.access(path, os.R_OK) or os.stat(path).st_size != 0:
            self.skipTest("no readable %s of size 0 here" % path)
        with open(path, "rb") as f:
            if len(f.read(49153)) < 49153:
                self.skipTest("%s is shorter than the bound here" % path)
        self.check(run_tool("--hw-id", "0", path),
                   r"^/proc/kallsyms: cannot load: at least 49153 bytes, more than the 49152 a profile may have$",
                   "over-bound")

    def test_not_a_regular_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            fifo = os.path.join(tmp, "dvr.xml")
            os.mkfifo(fifo)
            for path, kind in ((fifo, "a FIFO"), (tmp, "a directory"), ("/dev/zero", "a character device")):
                with self.subTest(kind):
                    proc = subprocess.run(TOOL + ["--hw-id", "0", path], capture_output=True, timeout=10)
                    self.check(Run(proc), f"cannot load: {kind}, not a regular file", "not-regular")

    def test_repeated_attribute(self):
        text = '<?xml version="1.0"?>\n<dvr support_rtc="1"\n  eth="a" support_rtc="0"/>\n'
        self.check(run_tool(text=text),
                   r'dvr\.xml:3:11: cannot load: TinyXML: Error parsing Element\.: attribute "support_rtc" is repeated '
                   r'in <dvr> \(first on line 2\)', "repeated-attribute")
        # TinyXML reads an unquoted value up to a blank, '/' or '>': nothing
        # is repeated here, the tag is only unfinished.
        run = run_tool(text="<dvr support_rtc=1 note=x=support_rtc board_type=x=support_rtc")
        self.check(run, r"dvr\.xml:1:39: cannot load: TinyXML: Error parsing Element\.: the text ends inside the "
                        r"start tag of <dvr>$", "xml-error")
        # The document ends at a NUL: a repeat after it is not what TinyXML
        # refused, so TinyXML's own words and place are given.
        run = run_tool(raw=b'<dvr a="1\0" b="1" b="2"/>')
        self.check(run, r"dvr\.xml:1:\d+: cannot load: TinyXML: Error parsing Element\.", "xml-error")
        self.assertNotIn("repeated", run.stderr)

    def test_bad_command_lines(self):
        for args in (["--hw-id", "4"], ["--hw-id"], ["--hw-id", "-1"], ["--bogus"],
                     ["--probe", "--hw-id", "1"], ["--probe", "--hw-id", "0"], ["--hw-id=0", "--probe"]):
            with self.subTest(args):
                run = run_tool(*args)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertIn("usage: sc_dump", run.stderr)

    def test_output_that_cannot_be_written(self):
        # Whatever was asked for, an output that did not reach its reader
        # fails the run.
        # (the command line, what it says it could not write)
        for args, what in ((["--help"], "the help"), (["--version"], "the version"), (["--xsd"], "the schema"),
                           (["--list-boards"], "the board table"), ([EXAMPLE], "the dump"),
                           (["--json", EXAMPLE], "the dump"), ([EXAMPLE, EXAMPLE], "the summary"),
                           (["--diff", EXAMPLE, EXAMPLE], "the comparison")):
            with self.subTest(args):
                with open("/dev/full", "wb") as full:
                    proc = subprocess.run(TOOL + args, stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((proc.returncode, proc.stderr.decode().splitlines()[-1:]),
                                 (2, ["sc_dump: cannot write %s" % what]), proc.stderr)

    def test_version(self):
        run = run_tool("--version", "--json")
        self.assertEqual((run.status, run.stdout, run.stderr), (0, b"sc_dump %s\n" % VERSION.encode(), ""))

    def test_help(self):
        run = run_tool("--help")
        self.assertEqual(run.status, 0)
        self.assertIn(("--show-secrets  print %s as it is; otherwise a non-empty one\n"
                       "                  prints as %s\n" % (SECRET, MASK)).encode(), run.stdout)
        self.assertIn(b"\\udcXX", run.stdout)
        # Every option it explains is in its usage.
        text = run.stdout.decode()
        usage = text.partition("\n\n")[0]
        self.assertEqual([o for o in re.findall(r"^  (--[a-z-]+)", text, re.M) if o not in usage], [])


def help_checks():
    """The table of checks as the help lists it: (name, severity, function)."""
    run = run_tool("--help")
    assert run.status == 0, run.stderr
    lines = run.stdout.decode("utf-8").partition("\nChecks (")[2].splitlines()
    return [m.groups() for m in (re.match(r"^  (\S+)  +(warning|error|fatal)  +(.*)$", l) for l in lines) if m]


def example_with(old, new, path=None):
    """The example profile's bytes with one edit: old (which must be there
    once) replaced by new."""
    with open(path or EXAMPLE, "rb") as f:
        data = f.read()
    assert data.count(old.encode()) == 1, old
    return data.replace(old.encode(), new.encode())


class AuthorMistakes(unittest.TestCase):
    """Realistic edits of the example that change every unit's boot, with the
    reports that say so and the exit status."""

    NO_RTC = ("the device sets the clock to the minimum %s at every boot, as with support_rtc=\"0\""
              % MIN_TIME_TEXT)
    NO_BOARD = "the device's board code is 81 (BOARD_CODE_UNKNOWN), which it counts as a board with an RTC"
    NEAR_BOARD = 'the table has "BOARD_K17", which is one character away (letter case and blank space aside)'

    # (what, the edit (old, new), then each report as (place, check, text))
    CASES = [
        ("support_rtc deleted", ('\n    support_rtc="1"', ""),
         [("5:1", "boot-key-absent", "support_rtc is absent: " + NO_RTC)]),
        ("board_type deleted", ('\n    board_type="BOARD_K17"', ""),
         [("5:1", "boot-key-absent", "board_type is absent: " + NO_BOARD)]),
        ("support_rtc misspelt", ('support_rtc="1"', 'suport_rtc="1"'),
         [("5:1", "boot-key-absent", "support_rtc is absent: " + NO_RTC),
          ("239:5", "unknown-attribute", 'unknown attribute "suport_rtc" is ignored, so support_rtc is absent: '
           + NO_RTC + '; did you mean "support_rtc"?')]),
        ("support_rtc in another case", ('support_rtc="1"', 'Support_rtc="1"'),
         [("5:1", "boot-key-absent", "support_rtc is absent: " + NO_RTC),
          ("239:5", "unknown-attribute", 'unknown attribute "Support_rtc" is ignored, so support_rtc is absent: '
           + NO_RTC + '; did you mean "support_rtc"?')]),
        ("board_type misspelt", ('board_type="BOARD_K17"', 'board_typ="BOARD_K17"'),
         [("5:1", "boot-key-absent", "board_type is absent: " + NO_BOARD),
          ("9:5", "unknown-attribute", 'unknown attribute "board_typ" is ignored, so board_type is absent: '
           + NO_BOARD + '; did you mean "board_type"?')]),
        ("a key two edits away says nothing of the boot", ('support_rtc="1"', 'support_rtc="1" suprt_rtc="1"'),
         [("239:21", "unknown-attribute", 'unknown attribute "suprt_rtc" is ignored; did you mean "support_rtc"?')]),
        ("support_rtc unquoted", ('support_rtc="1"', "support_rtc=1"),
         [("239:5", "unquoted-value", '"support_rtc" value "1" has no quotes: the device reads it so, but other XML '
           'tools refuse the file; write it between quotes')]),
        ("board type one edit away", ('board_type="BOARD_K17"', 'board_type="BORD_K17"'),
         [("9:5", "board-unknown", 'board code 81 (BOARD_CODE_UNKNOWN): board_type "BORD_K17" is not in the board '
           'table; ' + NEAR_BOARD + ' (with it, board code 12); the device counts it as a board with an RTC')]),
    ]

    def test_each_mistake(self):
        for label, (old, new), expected in self.CASES:
            with self.subTest(label):
                run = run_files([("dvr.xml", example_with(old, new))], "--hw-id", "0")
                self.assertEqual(run.status, 1, run.stderr)
                got = [(r.split(": ", 1)[0].partition(":")[2], c, r.split(": ", 1)[1])
                       for r, c in zip(run.reports, run.checks)]
                self.assertEqual(got, expected)

    def test_explicit_no_rtc_on_a_board_with_one_is_a_choice(self):
        run = run_tool("--hw-id", "0", os.path.join(EXAMPLES, "ipc-no-rtc.xml"))
        self.assertEqual((run.status, run.stderr), (0, ""))

    def recipe(self):
        """The CI commands of sc_dump(1)'s EXAMPLES, as a shell reads them."""
        with open(MAN_PAGE, encoding="utf-8") as f:
            section = f.read().partition("\n.SH EXAMPLES\n")[2].partition("\n.SH ")[0]
        lines = section.partition("\n.nf\n")[2].partition("\n.fi\n")[0].replace("\\-", "-").splitlines()
        self.assertIn("sc_dump my-dvr.xml > /dev/null", lines)
        tool = " ".join(shlex.quote(t) for t in TOOL)
        return "set -e\n" + "\n".join(re.sub(r"^sc_dump ", tool + " ", line) for line in lines) + "\n"

    def test_the_ci_recipe(self):
        script = self.recipe()
        profiles = []
        for name in sorted(os.listdir(EXAMPLES)):
            if name.endswith(".xml"):
                with open(os.path.join(EXAMPLES, name), "rb") as f:
                    profiles.append((name, f.read(), 0))
        profiles.append(("support_rtc deleted", example_with('\n    support_rtc="1"', ""), 1))
        for label, data, status in profiles:
            with self.subTest(label):
                with tempfile.TemporaryDirectory() as tmp:
                    with open(os.path.join(tmp, "my-dvr.xml"), "wb") as f:
                        f.write(data)
                    proc = subprocess.run(["sh", "-c", script], cwd=tmp, capture_output=True, timeout=120)
                self.assertEqual(proc.returncode, status, proc.stderr)


class SeveralFiles(unittest.TestCase):
    """Each file checked whatever the others are, its reports under its name,
    one summary line, the worst status."""

    def setUp(self):
        with open(EXAMPLE, "rb") as f:
            self.example = f.read()
        self.reported = profile([("support_rtc", "1x")]).encode()
        self.broken = b'<dvr board_type="BOARD_K01"'
        self.files = [("broken.xml", self.broken), ("dvr.xml", self.example), ("missing.xml", None),
                      ("reported.xml", self.reported)]

    def alone(self, name, data, *args):
        return run_files([(name, data)], "--hw-id", "0", *args)

    def test_reports_of_each_and_a_summary(self):
        run = run_files(self.files, "--hw-id", "0")
        self.assertEqual(run.status, 2)
        self.assertEqual(run.stdout, b"sc_dump: 4 files: 1 clean, 1 with reports, 2 not loaded\n")
        # What each says alone, in the order of the files.
        self.assertEqual(run.stderr, "".join(self.alone(n, d).stderr for n, d in self.files))
        self.assertEqual(run.checks, ["xml-error", "unreadable", "trailing-text"])

    def test_worst_status(self):
        for files, status, summary in (
                ([("a.xml", self.example), ("b.xml", self.example)], 0, "2 files: 2 clean, 0 with reports"),
                ([("a.xml", self.example), ("b.xml", self.reported)], 1, "2 files: 1 clean, 1 with reports"),
                ([("a.xml", self.reported), ("b.xml", None)], 2, "2 files: 0 clean, 1 with reports, 1 not loaded")):
            with self.subTest(files=[n for n, d in files if d is not None]):
                run = run_files(files, "--hw-id", "0")
                self.assertEqual(run.status, status, run.stderr)
                self.assertTrue(run.stdout.decode().startswith("sc_dump: " + summary), run.stdout)

    def test_dump_on_request(self):
        run = run_files(self.files, "--hw-id", "0", "--dump")
        self.assertEqual(run.stdout, b"".join(self.alone(n, d).stdout for n, d in self.files) +
                         b"sc_dump: 4 files: 1 clean, 1 with reports, 2 not loaded\n")

    def test_json_array_of_the_objects_alone(self):
        run = run_files(self.files, "--hw-id", "0", "--json")
        self.assertEqual(run.status, 2)
        self.assertEqual(strict_json(run.stdout), [strict_json(self.alone(n, d, "--json").stdout)
                                                    for n, d in self.files])


class Diff(unittest.TestCase):
    """--diff: the values the device holds, in its reading, and the attributes
    only one file has; what changes at boot is held against the program on
    the simulated board in test_sc_dump_board.py."""

    def test_values_in_the_devices_reading(self):
        old = profile([("board_name", "B" * 30 + "xy"), ("http_port", "80"), ("default_pwd", "old"),
                       ("note", "a")])
        new = profile([("board_name", "B" * 30 + "zz"), ("http_port", " 80"), ("default_pwd", "new"),
                       ("eth", "eth0")])
        run = run_files([("old.xml", old.encode()), ("new.xml", new.encode())], "--diff", "--hw-id", "0")
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(run.stdout.decode().splitlines(), [
            "At boot: the same with both profiles.",
            "Values the device holds:",
            '  board_name: "%sx" \u2192 "%sz"' % ("B" * 30, "B" * 30),
            '  eth: "" \u2192 "eth0"',
            '  default_pwd: "%s" \u2192 "%s"' % (MASK, MASK),
            "Attributes added:",
            '  eth="eth0"',
            "Attributes removed:",
            '  note="a"'])
        # Each file's reports, as for any file, in the order of the files.
        self.assertEqual(run.checks, ["text-cut", "unknown-attribute", "text-cut"])
        self.assertEqual([r.split(":")[0] for r in run.reports], ["old.xml", "old.xml", "new.xml"])
        shown = run_files([("old.xml", old.encode()), ("new.xml", new.encode())], "--diff", "--json",
                          "--show-secrets")
        d = strict_json(shown.stdout)
        self.assertEqual(d["values"]["default_pwd"], {"old": "old", "new": "new"})
        self.assertEqual((d["added"], d["removed"], d["same"]), ({"eth": "eth0"}, {"note": "a"}, False))

    def test_a_value_not_known_here(self):
        # (the old file's attributes, the changes the device's build names,
        # the members a 64-bit build cannot know): this machine's TinyXML
        # reads both board names "NVR", the device's "NVRa" and "NVR"; the
        # device's channel_num 2 bounds the PTZ channels read.
        cases = [
            ('board_name="NVR&#4294967393;" channel_num="2"', {"board_name": ("NVRa", "NVR")}, {"board_name"}),
            ('board_name="NVR" channel_num="&#4294967346;"', {},
             {"channel_num"} | {"ptz_chn_type[%d]" % i for i in range(32)}),
        ]
        new = '<?xml version="1.0"?>\n<dvr %s board_name="NVR" channel_num="2" ptz_chn0_type="3"/>' % KNOWN_BOARD
        for attrs, device, unknown in cases:
            with self.subTest(attrs):
                old = '<?xml version="1.0"?>\n<dvr %s %s ptz_chn0_type="3"/>' % (KNOWN_BOARD, attrs)
                files = [("old.xml", old.encode()), ("new.xml", new.encode())]
                d = strict_json(run_files(files, "--diff", "--json", "--hw-id", "0").stdout)
                run = run_files(files, "--diff", "--hw-id", "0")
                if LONG_BITS == 32:
                    changes = {k: (v["old"], v["new"]) for k, v in d["values"].items()}
                    self.assertEqual((changes, run.status), (device, 1 if device else 0))
                    continue
                # Never the same, and no value claimed for it.
                self.assertEqual((d["same"], run.status), (False, 1))
                self.assertEqual({k for k, v in d["values"].items() if v["old"] is None}, unknown)
                self.assertIn("  %s: unknown \u2192 " % sorted(unknown)[0], run.stdout.decode())

    def test_a_board_not_known_here(self):
        # The device reads BOARD_K17 (with an RTC) where this machine reads
        # BOARD_K1: no member of the board is left out as if the same.
        old = '<?xml version="1.0"?>\n<dvr board_type="BOARD_K1&#4294967351;" ipc_sensor="7" support_rtc="1"/>'
        new = '<?xml version="1.0"?>\n<dvr board_type="BOARD_K40" ipc_sensor="7" support_rtc="1"/>'
        files = [("old.xml", old.encode()), ("new.xml", new.encode())]
        boot = strict_json(run_files(files, "--diff", "--json").stdout)["boot"]
        device = {"board_code": 12, "board_table_name": "BOARD_K17", "board_has_rtc": True, "clock": "from_rtc"}
        self.assertEqual({k: v["old"] for k, v in boot.items()},
                         device if LONG_BITS == 32 else {k: "unknown" if k == "clock" else None for k in device})
        self.assertEqual({k: v["new"] for k, v in boot.items()},
                         {"board_code": 27, "board_table_name": "BOARD_K40", "board_has_rtc": False,
                          "clock": "minimum_board_without_rtc"})

    def test_two_files_only(self):
        for files in ([EXAMPLE], [EXAMPLE, EXAMPLE, EXAMPLE]):
            with self.subTest(len(files)):
                run = run_tool("--diff", *files)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertIn("--diff compares two files", run.stderr)


class JsonForm(unittest.TestCase):
    """The JSON output read back strictly, against the form the manual page
    documents."""

    # null where the value is not known here (CharacterReferences)
    BOOT = {"board_code": (int, type(None)), "board_table_name": (str, type(None)),
            "board_has_rtc": (bool, type(None)), "support_rtc": (int, type(None)), "clock": str,
            "hw_id": (int, type(None))}
    FAILURE = {"file": str, "loaded": bool, "check": str, "severity": str, "line": (int, type(None)),
               "column": (int, type(None)), "reason": str}

    def fields(self):
        """The record's field names, from the name=value form."""
        lines = run_tool("--hw-id", "0", EXAMPLE).lines()
        return {re.sub(r"\[\d+\](\.\w+)?$", "", name) for name in lines}

    def test_every_object(self):
        with open(EXAMPLE, "rb") as f:
            example = f.read()
        files = [("dvr.xml", example), ("broken.xml", b"<dvr"), ("missing.xml", None),
                 ("board.xml", profile([("board_type", "NVR"), ("support_rtc", "1")]).encode())]
        fields = self.fields()
        checks = {name: severity for name, severity, _ in help_checks()}
        objects = strict_json(run_files(files, "--json").stdout)
        self.assertIsInstance(objects, list)
        self.assertEqual([o["file"] for o in objects], [n for n, _ in files])
        for o in objects:
            with self.subTest(o["file"]):
                self.assertIs(type(o["loaded"]), bool)
                if not o["loaded"]:
                    self.assertEqual(set(o), set(self.FAILURE))
                    for name, kind in self.FAILURE.items():
                        self.assertIsInstance(o[name], kind, name)
                    self.assertEqual((checks[o["check"]], o["severity"]), ("fatal", "fatal"))
                    continue
                self.assertEqual(set(o), fields | {"file", "loaded", "boot"})
                self.assertEqual(set(o["boot"]), set(self.BOOT))
                for name, kind in self.BOOT.items():
                    self.assertIsInstance(o["boot"][name], kind, name)
                self.assertIn(o["boot"]["clock"], ("minimum", "from_rtc", "minimum_board_without_rtc", "unknown"))
        self.assertEqual([o["loaded"] for o in objects], [True, False, False, True])
        self.assertIsNone(objects[3]["boot"]["board_table_name"])
        self.assertEqual(objects[0]["board_name"], ET.parse(EXAMPLE).getroot().attrib["board_name"])

    def test_the_manual_page_names_every_member(self):
        with open(MAN_PAGE, encoding="utf-8") as f:
            section = f.read().partition("\n.SH JSON OUTPUT\n")[2].partition("\n.SH ")[0]
        named = set(re.findall(r"^\.BR? (\w+)", section, re.M))
        for name in list(self.BOOT) + list(self.FAILURE):
            self.assertIn(name, named)


class Checks(unittest.TestCase):
    def test_the_profile_writers_page_lists_the_table(self):
        with open(DOCS_PAGE, encoding="utf-8") as f:
            section = f.read().partition("\n### The checks\n")[2].partition("\n#")[0]
        rows = re.findall(r"^\| `([a-z0-9-]+)` \| (\w+) \| (.*) \|$", section, re.M)
        self.assertEqual(rows, help_checks())

    def test_the_manual_page_lists_the_table(self):
        with open(MAN_PAGE, encoding="utf-8") as f:
            section = f.read().partition("\n.SH CHECKS\n")[2].partition("\n.SH ")[0]
        rows = [(name.replace("\\-", "-"), severity, what.replace("\\e", "\\"))
                for name, severity, what in
                re.findall(r'^\.TP\n\.BR (\S+) " \((\w+)\)"\n\\&(.*)\.$', section, re.M)]
        checks = help_checks()
        self.assertGreater(len(checks), 20)
        self.assertEqual(rows, checks)


class Schema(unittest.TestCase):
    """sc_dump --xsd, judged by xmllint."""

    @classmethod
    def setUpClass(cls):
        run = run_tool("--xsd")
        assert run.status == 0, run.stderr
        cls.tmp = tempfile.TemporaryDirectory()
        cls.xsd = os.path.join(cls.tmp.name, "dvr.xsd")
        with open(cls.xsd, "wb") as f:
            f.write(run.stdout)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def xmllint(self, text=None, path=None, raw=None):
        with tempfile.NamedTemporaryFile("wb", suffix=".xml") as f:
            if path is None:
                f.write(raw if raw is not None else text.encode("utf-8"))
                f.flush()
                path = f.name
            proc = subprocess.run(["xmllint", "--noout", "--schema", self.xsd, path],
                                  capture_output=True, timeout=60)
        return proc.returncode, proc.stderr.decode("utf-8", "replace")

    def test_one_attribute_per_key_typed_by_its_field(self):
        ns = {"xs": "http://www.w3.org/2001/XMLSchema"}
        declared = {a.get("name"): a.get("type")
                    for a in ET.parse(self.xsd).getroot().iterfind("xs:element/xs:complexType/xs:attribute", ns)}
        # The example sets every key; the PTZ keys go up to the array's end.
        attrs = ET.parse(EXAMPLE).getroot().attrib
        expected = set(attrs) | {"ptz_chn%d_type" % i for i in range(PTZ_ENTRIES)}
        self.assertEqual(set(declared), expected)
        d = run_tool("--json", "--hw-id", "0", EXAMPLE).json()
        for name in attrs:
            with self.subTest(name):
                if name == "p2pagents" or name == "sales_channel":
                    self.assertEqual(declared[name], name)
                elif name == "white_led_max_power_ratio":
                    self.assertEqual(declared[name], "finite_double")
                elif name in d and isinstance(d[name], str):
                    self.assertEqual(declared[name], "text%d" % WIDTHS.get(name, 32))
                else:
                    self.assertEqual(declared[name], "xs:int")

    def test_accepts_every_example(self):
        for name in sorted(os.listdir(EXAMPLES)):
            if name.endswith(".xml"):
                with self.subTest(name):
                    status, err = self.xmllint(path=os.path.join(EXAMPLES, name))
                    self.assertEqual(status, 0, err)
                    self.assertTrue(err.endswith(" validates\n"), err)

    def test_refuses_a_misspelled_key_and_an_overlong_text(self):
        with open(EXAMPLE, encoding="utf-8") as f:
            example = f.read()
        misspelled = example.replace("support_rtc=", "suport_rtc=")
        overlong = re.sub(r'board_name="[^"]*"', 'board_name="%s"' % ("N" * 32), example)
        for label, text, word in (("misspelled", misspelled, "suport_rtc"), ("overlong", overlong, "board_name")):
            with self.subTest(label):
                self.assertNotEqual(text, example)
                status, err = self.xmllint(text)
                self.assertNotEqual(status, 0)
                self.assertIn(word, err)

    # (attribute, value, accepted by the schema)
    VALUES = [
        ("board_name", "N" * 31, True),
        ("board_name", "N" * 32, False),
        ("board_name", "é" * 15, True),   # 30 bytes
        ("board_name", "é" * 16, False),  # 32 bytes: cut on the device
        ("board_name", "€" * 10, True),   # 30 bytes
        ("board_name", "😀" * 7, True),   # 28 bytes
        ("board_name", "😀" * 8, False),  # 32 bytes
        ("eth", "e" * 15, True),
        ("eth", "e" * 16, False),
        ("ntp_server", "n" * 127, True),
        ("ntp_server", "n" * 128, False),
        ("http_port", "-2147483648", True),
        ("http_port", "2147483648", False),
        ("http_port", "4.7", False),
        ("white_led_max_power_ratio", "0.75", True),
        ("white_led_max_power_ratio", "1e999", False),
        ("white_led_max_power_ratio", "INF", False),
        ("white_led_max_power_ratio", "NaN", False),
        ("sales_channel", "smb", True),
        ("sales_channel", "Normal", False),
        ("p2pagents", "a(x);b(y(z))", True),
        ("p2pagents", "a(x);", False),
        ("p2pagents", "a(x", False),
        ("p2pagents", "a(b)c", False),
        ("p2pagents", ";".join("n%d" % i for i in range(8)), True),
        ("p2pagents", ";".join("n%d" % i for i in range(9)), False),
        ("ptz_chn31_type", "1", True),
        ("ptz_chn32_type", "1", False),
        ("sb_ai_description_count_1", "1", True),
        ("sb_main_count_2", "1", False),
        ("support_prerecord_sec", "3s", True),
        ("Channel_num", "1", False),
    ]

    def test_values(self):
        for name, value, accepted in self.VALUES:
            with self.subTest(name=name, value=value):
                text = profile([(name, value)])
                status, err = self.xmllint(text)
                self.assertEqual(status == 0, accepted, err)

    # Words of one UTF-8 length outside ASCII, and one that mixes two.
    SCRIPTS = {"French": "Caméra extérieure ", "German": "Kamera Außen Tür ", "Chinese": "东京摄像机",
               "emoji": "📷🎥", "mixed": "Kamera-Außen-東京"}

    @staticmethod
    def text_of(word, size):
        """word repeated, cut at a character, then ASCII up to size bytes."""
        out = ""
        for ch in word * size:
            if len((out + ch).encode("utf-8")) > size:
                break
            out += ch
        return out + "x" * (size - len(out.encode("utf-8")))

    def test_texts_against_the_dump(self):
        # The schema accepts a text whose characters outside ASCII have one
        # UTF-8 length exactly when the device keeps it whole; a mixed one
        # only ever where the device does.
        for name, width in (("eth", 16), ("board_name", 32), ("ntp_server", 128)):
            for script, word in self.SCRIPTS.items():
                for size in (width - 1, width):
                    value = self.text_of(word, size)
                    with self.subTest(name=name, script=script, size=size):
                        self.assertEqual(len(value.encode("utf-8")), size)
                        kept = dump([(name, value)]).reports == []
                        self.assertEqual(kept, size < width)
                        accepted = self.xmllint(profile([(name, value)]))[0] == 0
                        if script == "mixed":
                            self.assertTrue(kept or not accepted)
                        else:
                            self.assertEqual(accepted, kept)

    def test_what_the_schema_cannot_see(self):
        # Ordinary names validate and load cleanly.
        for value in ("Caméra extérieure", "Kamera-Außen-東京"):
            with self.subTest(value):
                text = profile([("board_name", value)])
                self.assertEqual(self.xmllint(text)[0], 0)
                self.assertEqual(run_tool("--hw-id", "0", text=text).status, 0)
        # The encoding and the bounds: the schema validates what the device
        # refuses, as its opening comment says.
        with open(self.xsd, encoding="utf-8") as f:
            comment = f.read().split("-->")[0]
        small = profile([("board_name", "NVR")])
        files = [
            ("UTF-16", "encoding", ("\ufeff" + small.replace("UTF-8", "UTF-16")).encode("utf-16-le")),
            ("size", "49152 bytes", small.replace("/>", "/>" + "<!--" + "x" * 49152 + "-->").encode()),
            ("'<' bytes", "256 '<' bytes", small.replace("/>", "/>" + "<!---->" * 257).encode()),
            ("'=' bytes", "1024 '=' bytes", small.replace("/>", "/><!--" + "=" * 1025 + "-->").encode()),
        ]
        for label, said, raw in files:
            with self.subTest(label):
                self.assertIn(said, comment)
                self.assertEqual(self.xmllint(raw=raw)[0], 0)
                self.assertEqual(run_tool(raw=raw).status, 2)


class ProbeOnTheSimulatedBoard(unittest.TestCase):
    """sc_dump leaves GPIO alone unless --probe asks, as the board's events show."""

    def run_on_board(self, *args):
        with tempfile.TemporaryDirectory() as board:
            gpio = {4: {"direction": b"out\n", "value": b"0\n"}, 5: {"direction": b"in\n", "value": b"1\n"}}
            simboard.set_up(board, simboard.Board(gpio=gpio), SIMBOARD)
            env = dict(os.environ, SIMBOARD_DIR=board, LD_PRELOAD=SIMBOARD)
            # A sanitized build has the board preloaded ahead of the sanitizer's
            # runtime, which is harmless: the board defines no allocator.
            asan = os.environ.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
            path = os.path.join(board, "dvr.xml")
            with open(path, "w") as f:
                f.write(profile([(k, "1") for k in SUB1G]))
            proc = subprocess.run(TOOL + ["--json"] + list(args) + [path], env=env, capture_output=True, timeout=60)
            events_path = os.path.join(board, "events")
            events = open(events_path).read() if os.path.exists(events_path) else ""
            with open(os.path.join(board, "gpio", "gpio4", "direction")) as f:
                direction = f.read()
        return Run(proc), events, direction

    def test_default_touches_no_gpio(self):
        for args in ((), ("--hw-id", "1")):
            with self.subTest(args=args):
                run, events, direction = self.run_on_board(*args)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertNotIn("gpio", events)
                self.assertEqual(direction, "out\n")

    def test_probe_reads_the_lines(self):
        run, events, direction = self.run_on_board("--probe")
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn("gpio_open ok /sys/class/gpio/gpio4/direction", events)
        self.assertIn("gpio_write ok /sys/class/gpio/gpio4/direction", events)
        self.assertEqual(direction, "in\n")
        # GPIO 4 low, 5 high: variant 1 switches the sub-1 GHz features off.
        self.assertEqual(run.json()["boot"]["hw_id"], 1)
        self.assertEqual([run.json()[k] for k in SUB1G], [0] * 5)
        self.assertIn("hardware variant 1, read from GPIO 4 and 5", run.stderr)


class Secrets(unittest.TestCase):
    def test_default_pwd_masked_unless_asked(self):
        attrs = [(SECRET, "Hunter2!"), ("board_name", "Hunter2!")]
        for args, shown in (((), MASK), (("--show-secrets",), "Hunter2!")):
            with self.subTest(args):
                run = dump(attrs, *args)
                self.assertEqual(run.json()[SECRET], shown)
                self.assertEqual(run.json()["board_name"], "Hunter2!")
                lines = run_tool("--hw-id", "0", *args, text=profile(attrs)).lines()
                self.assertEqual(lines[SECRET], shown)
        self.assertEqual(run_tool("--hw-id", "0", text=profile(attrs)).stdout.count(b"Hunter2!"), 1)

    def test_empty_secret_prints_empty(self):
        self.assertEqual(dump([(SECRET, "")]).json()[SECRET], "")

    def test_report_of_a_cut_secret_is_masked(self):
        secret = "s3cr3t" * 7
        run = dump([(SECRET, secret)])
        self.assertEqual(len(run.reports), 1)
        self.assertNotIn("s3cr3t", run.stderr)
        self.assertIn(MASK, run.reports[0])
        self.assertIn(secret[:31], dump([(SECRET, secret)], "--show-secrets").reports[0])


class HardwareVariant(unittest.TestCase):
    ATTRS = [(k, "1") for k in SUB1G] + [("support_rtc", "1")]

    def test_preset_variants(self):
        for hw_id in range(4):
            with self.subTest(hw_id=hw_id):
                run = run_tool("--json", "--hw-id", str(hw_id), text=profile(self.ATTRS))
                d = run.json()
                self.assertEqual([d[k] for k in SUB1G], [0 if hw_id == 1 else 1] * 5)
                self.assertEqual(d["support_rtc"], 1)
                # Only what the variant changes goes to standard error.
                changes = ["sc_dump: hardware variant 1 sets %s to 0 (the file says 1)" % k for k in SUB1G]
                self.assertEqual(run.stderr.splitlines(), changes if hw_id == 1 else [])
                self.assertEqual(run.status, 0, "what the variant does is no fault of the file")

    def test_no_probe_unless_asked(self):
        run = run_tool("--json", text=profile(self.ATTRS))
        self.assertEqual([run.json()[k] for k in SUB1G], [1] * 5)
        self.assertNotIn("gpio", run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertIsNone(run.json()["boot"]["hw_id"])
        self.assertEqual(run.status, 0)

    @unittest.skipIf(os.path.exists("/sys/class/gpio/gpio4"), "this machine has GPIO lines")
    def test_failed_probe_keeps_the_file(self):
        run = run_tool("--json", "--probe", text=profile(self.ATTRS))
        self.assertEqual([run.json()[k] for k in SUB1G], [1] * 5)
        self.assertIsNone(run.json()["boot"]["hw_id"])
        self.assertIn("open gpio4 direction failed!\n", run.stderr)
        self.assertIn("hardware variant unknown", run.stderr)
        self.assertEqual(run.status, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--man-page", required=True, help="the built sc_dump(1), whose CHECKS lists the checks")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--long-bits", type=int, required=True, help="the width of the tool's long")
    parser.add_argument("--docs-page", required=True, help="docs/profiles.md, whose table lists the checks")
    parser.add_argument("--emulator", default="", help="command that runs a target program")
    parser.add_argument("--simboard", default="", help="the simulated board's library (host builds)")
    parser.add_argument("tool")
    args = driver.options(parser)
    global TOOL, EXAMPLE, EXAMPLES, SIMBOARD, MAN_PAGE, DOCS_PAGE, VERSION, LONG_BITS
    # The tool runs in a folder of its own.
    TOOL = shlex.split(args.emulator) + [os.path.abspath(args.tool)]
    EXAMPLE = os.path.abspath(args.example)
    EXAMPLES = os.path.dirname(EXAMPLE)
    MAN_PAGE = os.path.abspath(args.man_page)
    VERSION = args.version
    LONG_BITS = args.long_bits
    DOCS_PAGE = os.path.abspath(args.docs_page)
    SIMBOARD = os.path.abspath(args.simboard) if args.simboard else ""
    if not SIMBOARD:
        ProbeOnTheSimulatedBoard.__unittest_skip__ = True
        ProbeOnTheSimulatedBoard.__unittest_skip_why__ = "no simulated board in a cross build"
    if driver.run_tests(exit=False) != 0:
        sys.exit(1)
    # A whole run shows every check of the table on a real file.
    if not driver.test_arguments():
        # Where long is the device's, no reference is read otherwise.
        never = {"char-ref-device"} if LONG_BITS == 32 else set()
        unseen = [name for name, _, _ in help_checks() if name not in SEEN_CHECKS | never]
        if unseen:
            print("checks no test shows on a file: %s" % ", ".join(unseen), file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
