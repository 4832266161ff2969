# SPDX-License-Identifier: MIT
"""scripts/device-requirements.py on the staged program: its reading of the
ELF file against objdump's, its Debian dependencies against dpkg-shlibdeps,
docs/building.md's table against its output (in the build the table is for), and
the configure step's TinyXML check on a library that matches and one that
does not."""

import argparse
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import driver

ARGS = None
SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "device-requirements.py"
PROGRAM = "usr/bin/do_before_app"
TABLE_MARK = "<!-- device requirements of %s:"
VERSION_NAME = re.compile(r"^(.*?_)(\d+(?:\.\d+)*)$")


def script_module():
    spec = importlib.util.spec_from_file_location("device_requirements", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run(cmd, **kw):
    return subprocess.run([str(c) for c in cmd], capture_output=True, text=True, **kw)


def requirements(*args):
    out = run([sys.executable, SCRIPT, "--readelf", ARGS.readelf] + list(args))
    if out.returncode != 0:
        raise AssertionError("device-requirements %s: %s" % (" ".join(map(str, args)), out.stderr))
    return out.stdout


def objdump_facts(path):
    """NEEDED, RUNPATH and the highest version of each family with its
    symbols, as objdump reads them."""
    private = run([ARGS.objdump, "-p", path]).stdout
    needed = re.findall(r"^\s+NEEDED\s+(\S+)$", private, re.M)
    runpath = re.findall(r"^\s+(?:RUNPATH|RPATH)\s+(\S*)$", private, re.M)
    library_of = {}
    for block in re.finditer(r"required from (\S+):\n((?:\s+0x\S+ 0x\S+ \d+ \S+\n)+)", private):
        for name in re.findall(r"(\S+)\n", block.group(2)):
            library_of[name] = block.group(1)
    families = {}
    for version, symbol in re.findall(r"\*UND\*\s+\S+\s+\((\S+)\)\s+(\S+)$", run([ARGS.objdump, "-T", path]).stdout, re.M):
        family, number = VERSION_NAME.match(version).groups()
        key = tuple(int(n) for n in number.split("."))
        best = families.get(family)
        if best is None or key > best[0]:
            families[family] = best = (key, number, set())
        if key == best[0]:
            best[2].add(symbol)
    versions = {
        f: {"version": number, "library": library_of[f + number], "symbols": sorted(syms)}
        for f, (_, number, syms) in families.items()
    }
    return {"needed": needed, "runpath": runpath[0] if runpath else None, "versions": versions}


class Requirements(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="dba-requirements-"))
        # As docs/building.md stages the image.
        out = run([ARGS.cmake, "--install", ARGS.build, "--strip", "--component", "program"],
                  env=dict(os.environ, DESTDIR=str(cls.tmp)))
        if out.returncode != 0:
            raise AssertionError(out.stderr)
        cls.program = cls.tmp / PROGRAM

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_the_elf_facts_are_objdumps_own(self):
        facts = json.loads(requirements("--json", self.program))
        mine = {k: facts[k] for k in ("needed", "runpath", "versions")}
        self.assertEqual(mine, objdump_facts(self.program))
        # The ones a device cannot do without are among them.
        self.assertIn("GLIBC_", facts["versions"])
        self.assertIn("libbase.so", facts["needed"])
        self.assertTrue(facts["interpreter"])

    def test_the_debian_dependencies_are_dpkg_shlibdeps_own(self):
        if ARGS.sysroot:
            # dpkg-shlibdeps knows only installed packages, not a sysroot's,
            # and would take another ARM ABI's installed libraries for them.
            # The package's own test checks what the script reads there.
            self.skipTest("the target's libraries are the sysroot's, which dpkg-shlibdeps does not know")
        shlibdeps = shutil.which("dpkg-shlibdeps")
        self.assertIsNotNone(shlibdeps, "dpkg-shlibdeps not found (Debian package dpkg-dev)")
        mine = requirements("--debian-depends", "--multiarch", ARGS.multiarch, self.program)
        # dpkg-shlibdeps wants a source tree around it; the device's own
        # base library is no package's.
        (self.tmp / "debian").mkdir(exist_ok=True)
        (self.tmp / "debian" / "control").write_text("Source: x\n\nPackage: x\nArchitecture: any\n")
        out = run([shlibdeps, "-O", "--ignore-missing-info", "-xlibbase", self.program], cwd=self.tmp)
        self.assertEqual(out.returncode, 0, out.stderr)
        theirs = re.search(r"^shlibs:Depends=(.*)$", out.stdout, re.M).group(1)
        split = lambda field: sorted(d.strip() for d in field.split(","))
        # Beyond dpkg-shlibdeps: the first version of a package with the
        # fixes of its published faults that the program reaches.
        script = script_module()
        fixed = []
        for depend in split(theirs):
            m = re.match(r"^(\S+)(?: \(>= ([^)]+)\))?$", depend)
            minimum = script.with_fixes(m.group(1), m.group(2))
            fixed.append("%s (>= %s)" % (m.group(1), minimum) if minimum else m.group(1))
        self.assertEqual(split(mine), sorted(fixed))
        self.assertIn("libtinyxml2.6.2v5 (>= %s)" % script.FIXED_FROM["libtinyxml2.6.2v5"], mine)

    def test_the_documented_table_is_the_scripts_output(self):
        if not ARGS.table_block:
            self.skipTest("docs/building.md's table is for another build")
        lines = ARGS.doc.read_text().splitlines()
        mark = TABLE_MARK % ARGS.table_block
        start = next((i for i, line in enumerate(lines) if line.startswith(mark)), None)
        self.assertIsNotNone(start, "no table after %r in docs/building.md" % mark)
        table = []
        for line in lines[start + 1 :]:
            if not line.startswith("|"):
                break
            table.append(line)
        self.assertEqual("\n".join(table) + "\n", requirements(self.program))


class TinyXmlCheck(unittest.TestCase):
    """The configure step's check alone, in a project of its own."""

    def configure(self, libraries, cflags=""):
        with tempfile.TemporaryDirectory(prefix="dba-tinyxml-check-") as build:
            src = Path(__file__).resolve().parent / "tinyxml_check"
            return run(
                [ARGS.cmake, "-S", src, "-B", build, "-DDBA_SOURCE=%s" % SCRIPT.parents[1],
                 "-DTINYXML_LIBRARIES=%s" % libraries, "-DDBA_CFLAGS=%s" % cflags]
            )

    def test_the_library_of_the_header_passes_and_another_is_refused(self):
        if not ARGS.tinyxml:
            self.skipTest("checked in the host build")
        out = self.configure(ARGS.tinyxml)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("TinyXML: header and library agree on TIXML_USE_STL (on)", out.stdout)
        refused = [
            # Debian's own TinyXML against its header compiled with the
            # other C++ string ABI: the classes' strings differ.
            ("the other string ABI", ARGS.tinyxml, "-D_GLIBCXX_USE_CXX11_ABI=0"),
            # A library without the entry points of a TinyXML built with
            # TIXML_USE_STL, as one built without it lacks them.
            ("not TinyXML", ARGS.other_library, ""),
        ]
        for name, library, cflags in refused:
            with self.subTest(name):
                out = self.configure(library, cflags)
                self.assertNotEqual(out.returncode, 0)
                said = " ".join(out.stderr.split())
                self.assertIn("was not built with the TIXML_USE_STL setting or the C++ string ABI of the header", said)
                self.assertIn("(TIXML_USE_STL on there)", said)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build tree to stage from")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--multiarch", required=True, help="the target's multiarch triple")
    parser.add_argument("--doc", type=Path, required=True)
    parser.add_argument("--table-block", default="", help="the table of docs/building.md this build must match")
    parser.add_argument("--tinyxml", default="", help="TinyXML's library, for the configure check")
    parser.add_argument("--other-library", default="", help="a library that is not TinyXML")
    parser.add_argument("--sysroot", default="", help="the sysroot the build took the target's libraries from")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
