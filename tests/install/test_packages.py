# SPDX-License-Identifier: MIT
"""The build's Debian package, made by cpack: its control fields (name,
version, architecture, maintainer, and the dependencies device-requirements.py
finds), lintian without an error or a warning, its files and conffiles; the
desk tool's package unpacked into a scratch root and its sc_dump run on the
examples beside the build's own; the device package's maintainer scripts run
on install, upgrade, remove and purge with stand-ins for the commands they
call, which must enable and disable the boot files and never start the
program."""

import argparse
import importlib.util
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
SOURCE = Path(__file__).resolve().parents[2]
SCRIPT = SOURCE / "scripts" / "device-requirements.py"


def run(cmd, **kw):
    return subprocess.run([str(c) for c in cmd], capture_output=True, text=True, **kw)


PACKAGES = None
DEB = None


def setUpModule():
    global PACKAGES, DEB
    PACKAGES = tempfile.TemporaryDirectory(prefix="dba-package-")
    out = run([ARGS.cpack, "--config", ARGS.build / "CPackConfig.cmake", "-B", PACKAGES.name], cwd=ARGS.build)
    if out.returncode != 0:
        raise AssertionError("cpack: %s%s" % (out.stdout, out.stderr))
    debs = sorted(Path(PACKAGES.name).glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError("cpack made %s" % debs)
    DEB = debs[0]


def tearDownModule():
    PACKAGES.cleanup()


class Package(unittest.TestCase):
    def setUp(self):
        self.deb = DEB

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()

    def test_the_control_fields(self):
        arch = run(["dpkg-architecture", "-t", ARGS.multiarch, "-q", "DEB_HOST_ARCH"]).stdout.strip()
        packages_from = ["--sysroot", ARGS.sysroot] if ARGS.sysroot else []
        depends = run(
            [sys.executable, SCRIPT, "--debian-depends", "--multiarch", ARGS.multiarch, "--readelf", ARGS.readelf]
            + packages_from
            + [ARGS.program]
        ).stdout.strip()
        self.assertEqual(
            [self.field(f) for f in ("Package", "Version", "Architecture", "Depends", "Maintainer")],
            [ARGS.name, ARGS.version, arch, depends, ARGS.maintainer],
        )
        self.assertIn("libc6 (>= ", depends)
        # TinyXML at the first version with the fixes of its published faults.
        spec = importlib.util.spec_from_file_location("device_requirements", SCRIPT)
        script = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(script)
        for package, fixed in script.FIXED_FROM.items():
            self.assertIn("%s (>= %s)" % (package, fixed), depends)

    def test_lintian_finds_no_error_and_no_warning(self):
        # What the package accepts is overridden, with its reason, in
        # cmake/debian/NAME.lintian-overrides.
        # An override that matches nothing is said at the info level: none,
        # so that each one listed is one this package needs.
        out = run(["lintian", "--allow-root", "--display-info", self.deb])
        found = [line for line in out.stdout.splitlines()
                 if line.startswith(("E:", "W:")) or " unused-override " in line]
        self.assertEqual((found, out.returncode), ([], 0), out.stdout + out.stderr)

    def test_the_files(self):
        listing = run(["dpkg-deb", "--contents", self.deb]).stdout
        files = sorted(re.findall(r"^-\S+ \S+\s+\d+ \S+ \S+ \./(\S+)$", listing, re.M))
        doc = "usr/share/doc/%s/" % ARGS.name
        self.assertIn(doc + "copyright", files)
        self.assertIn(doc + "changelog.gz", files)
        # The programs the package carries, and of the manual pages only
        # theirs, compressed.
        programs = {Path(f).name for f in files if f.startswith("usr/bin/")}
        self.assertEqual(programs, set(ARGS.programs))
        pages = [f for f in files if f.startswith("usr/share/man/")]
        for page in pages:
            self.assertRegex(page, r"/man\d/(%s)\.\d\.gz$" % "|".join(programs))
        if "man-pages" in (ARGS.build / "install-components.txt").read_text().split():
            self.assertEqual({Path(p).name.split(".")[0] for p in pages}, programs)
        # Every file under etc/ is the administrator's: the device package's
        # init script and its settings.
        with tempfile.TemporaryDirectory(prefix="dba-control-") as control:
            run(["dpkg-deb", "--control", self.deb, control])
            conffiles = Path(control, "conffiles")
            listed = conffiles.read_text().split() if conffiles.exists() else []
        self.assertEqual(listed, ["/" + f for f in files if f.startswith("etc/")])
        if "do_before_app" in programs:
            self.assertIn("/etc/default/do_before_app", listed)
            self.assertIn("/etc/init.d/do_before_app", listed)
            examples = sorted(f[len(doc + "examples/") :] for f in files if f.startswith(doc + "examples/"))
            self.assertEqual(examples, sorted(p.name for p in (SOURCE / "examples").glob("*.xml")))

    def test_the_changelog_is_the_release_notes(self):
        with tempfile.TemporaryDirectory(prefix="dba-scratch-root-") as root:
            run(["dpkg-deb", "--extract", self.deb, root])
            out = run(["dpkg-parsechangelog", "-l", "-", "--show-field", "Version"],
                      input=run(["zcat", Path(root, "usr/share/doc", ARGS.name, "changelog.gz")]).stdout)
        self.assertEqual(out.stdout.strip(), ARGS.version, out.stderr)
        notes = (SOURCE / "CHANGELOG.md").read_text()
        self.assertRegex(notes, r"(?m)^## %s \(" % re.escape(ARGS.version))

    def test_its_sc_dump_runs_on_the_examples(self):
        if "sc_dump" not in ARGS.programs:
            self.skipTest("the package carries no sc_dump")
        with tempfile.TemporaryDirectory(prefix="dba-scratch-root-") as root:
            out = run(["dpkg-deb", "--extract", self.deb, root])
            self.assertEqual(out.returncode, 0, out.stderr)
            packaged = Path(root) / "usr/bin/sc_dump"
            xsd = Path(root) / "usr/share/do_before_app/dvr.xsd"
            self.assertEqual(run([packaged, "--xsd"]).stdout, xsd.read_text())
            for example in sorted(ARGS.examples.glob("*.xml")):
                with self.subTest(example.name):
                    theirs = run([packaged, example])
                    ours = run([ARGS.sc_dump, example])
                    self.assertEqual(theirs.returncode, 0, theirs.stderr)
                    self.assertEqual((theirs.stdout, theirs.stderr), (ours.stdout, ours.stderr))
                    valid = run(["xmllint", "--noout", "--schema", xsd, example])
                    self.assertEqual(valid.returncode, 0, valid.stderr)


# The commands the maintainer scripts may call, each a stand-in first on PATH
# that records its arguments. deb-systemd-helper's was-enabled answers as the
# scenario says the unit was left.
STAND_INS = ["deb-systemd-helper", "update-rc.d", "invoke-rc.d", "deb-systemd-invoke", "systemctl"]
STAND_IN = """#!/bin/sh
echo "${0##*/} $*" >>"$DBA_CALLS"
if [ "${0##*/} $1 $2" = "deb-systemd-helper --quiet was-enabled" ]; then
    [ "$DBA_WAS_ENABLED" = yes ]
fi
"""
# The init script in the scratch /etc/init.d: running it is a start.
INIT_SCRIPT = """#!/bin/sh
echo "the init script $*" >>"$DBA_CALLS"
"""
START = re.compile(r"\b(start|restart|try-restart|reload-or-restart|try-reload-or-restart|isolate)\b")


def scenarios(unit, script):
    """(name, [(script, arguments)], was-enabled, systemd runs, init script
    there, the calls expected). dpkg runs the new postinst after an upgrade's
    unpacking, postrm after a removal's, and postrm again on a purge, after
    the conffiles' removal. There is no prerm: the unit refuses a stop, and
    the program ended long before."""
    reload = ["systemctl --system daemon-reload"]
    enable = ["deb-systemd-helper unmask " + unit, "deb-systemd-helper --quiet was-enabled " + unit]
    rcd = ["update-rc.d %s defaults" % script]
    rows = []
    for systemd in (False, True):
        running = reload if systemd else []
        tag = " (systemd runs)" if systemd else ""
        rows += [
            ("install" + tag, [("postinst", ["configure"])], True, systemd, True,
             enable + ["deb-systemd-helper enable " + unit] + running + rcd),
            ("upgrade of an enabled unit" + tag, [("postinst", ["configure", "0.9"])],
             True, systemd, True, enable + ["deb-systemd-helper enable " + unit] + running + rcd),
            ("upgrade of a unit the administrator disabled" + tag, [("postinst", ["configure", "0.9"])],
             False, systemd, True, enable + ["deb-systemd-helper update-state " + unit] + running + rcd),
            ("remove" + tag, [("postrm", ["remove"])], True, systemd, True,
             ["deb-systemd-helper --quiet was-enabled " + unit, "deb-systemd-helper purge " + unit] + running),
            ("remove of a unit the administrator disabled" + tag, [("postrm", ["remove"])],
             False, systemd, True, ["deb-systemd-helper --quiet was-enabled " + unit] + running),
            ("purge" + tag, [("postrm", ["purge"])], True, systemd, False,
             ["deb-systemd-helper purge " + unit, "update-rc.d %s remove" % script]),
            # dpkg keeps the conffile init script as the removal left it.
            ("install again after a remove" + tag, [("postrm", ["remove"]), ("postinst", ["configure", "0.9"])],
             True, systemd, True, ["deb-systemd-helper --quiet was-enabled " + unit, "deb-systemd-helper purge " + unit]
             + running + enable + ["deb-systemd-helper enable " + unit] + running + rcd),
        ]
    return rows


class MaintainerScripts(unittest.TestCase):
    """The device package's scripts, run as dpkg runs them, in a mount
    namespace of their own whose /etc/init.d and /run are scratch folders."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="dba-maintainer-scripts-")
        tmp = Path(cls.tmp.name)
        cls.control = tmp / "control"
        run(["dpkg-deb", "--control", DEB, cls.control])
        listing = run(["dpkg-deb", "--contents", DEB]).stdout
        cls.scripts = [p.name for p in cls.control.iterdir() if p.name in ("preinst", "postinst", "prerm", "postrm")]
        cls.units = re.findall(r"\./(?:usr/)?lib/systemd/system/(\S+\.service)$", listing, re.M)
        cls.init_scripts = re.findall(r"\./etc/init\.d/(\S+)$", listing, re.M)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_steps(self, steps, was_enabled, systemd, init_script_there):
        work = Path(tempfile.mkdtemp(dir=self.tmp.name))
        bin_dir, init_d, calls = work / "bin", work / "init.d", work / "calls"
        bin_dir.mkdir()
        init_d.mkdir()
        for name in STAND_INS:
            (bin_dir / name).write_text(STAND_IN)
            (bin_dir / name).chmod(0o755)
        if init_script_there:
            for name in self.init_scripts:
                (init_d / name).write_text(INIT_SCRIPT)
                (init_d / name).chmod(0o755)
        calls.write_text("")
        inside = "mount --bind %s /etc/init.d && mount -t tmpfs dba-run /run" % init_d
        if systemd:
            inside += " && mkdir -p /run/systemd/system"
        for script, args in steps:
            inside += " && sh %s %s" % (self.control / script, " ".join(args))
        # As root a mount namespace; as anyone else, one in a user namespace.
        unshare = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
        env = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]), DBA_CALLS=str(calls),
                   DBA_WAS_ENABLED="yes" if was_enabled else "no", DPKG_MAINTSCRIPT_PACKAGE=ARGS.name)
        env.pop("DPKG_ROOT", None)
        out = run(unshare + ["sh", "-c", inside], env=env, cwd="/")
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        executable = {p.name: os.access(p, os.X_OK) for p in init_d.iterdir()}
        return calls.read_text().splitlines(), executable

    def test_each_scenario_calls_what_debhelper_would_and_starts_nothing(self):
        if not self.scripts:
            self.skipTest("the package has no maintainer scripts")
        self.assertEqual(sorted(self.scripts), ["postinst", "postrm"])
        self.assertEqual((len(self.units), len(self.init_scripts)), (1, 1), "one unit and one init script")
        unit, script = self.units[0], self.init_scripts[0]
        for name, steps, was_enabled, systemd, there, expected in scenarios(unit, script):
            with self.subTest(name):
                calls, executable = self.run_steps(steps, was_enabled, systemd, there)
                self.assertEqual(calls, expected)
                self.assertEqual([c for c in calls if START.search(c) or c.startswith("invoke-rc.d")], [])
                if steps[-1] == ("postrm", ["remove"]):
                    # A conffile kept until the purge, which no init runs.
                    self.assertEqual(executable, {script: False})
                elif there:
                    self.assertEqual(executable, {script: True})

    def test_the_scripts_name_the_packaged_unit_and_script_only(self):
        if not self.scripts:
            self.skipTest("the package has no maintainer scripts")
        text = "".join((self.control / s).read_text() for s in self.scripts)
        self.assertEqual(set(re.findall(r"\S+\.service\b", text)), set(self.units))
        self.assertEqual(set(re.findall(r"/etc/init\.d/(\S+)", text)), set(self.init_scripts))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--name", required=True, help="the package's name")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--maintainer", required=True, help="the packages' maintainer, as the build sets it")
    parser.add_argument("--multiarch", required=True)
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--sysroot", default="", help="the sysroot the build took the target's packages from")
    parser.add_argument("--program", required=True, help="the built program the dependencies are read from")
    parser.add_argument("--programs", nargs="+", required=True, help="the programs the package carries")
    parser.add_argument("--sc-dump", help="the build's own sc_dump")
    parser.add_argument("--examples", type=Path)
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
