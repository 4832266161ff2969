#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what a device must provide to run an executable, read off the ELF
file with readelf (any target: binutils' readelf reads them all):

    scripts/device-requirements.py [--readelf CMD] EXECUTABLE
        a Markdown table: machine and CPU attributes, kernel, dynamic loader,
        NEEDED libraries, the highest symbol version of each family
        (GLIBC_, GLIBCXX_, CXXABI_, ...) with the symbols that need it, RUNPATH
    scripts/device-requirements.py --json EXECUTABLE
        the same facts, for scripts
    scripts/device-requirements.py --debian-depends --multiarch TRIPLE EXECUTABLE
        a Debian Depends field: the package of each NEEDED library that a
        Debian package of the target provides, at the lowest version that
        has every symbol the executable takes from it (the package's symbols
        file, as dpkg-shlibdeps reads it, else its shlibs file); libraries no
        package provides (the device's own) are named on standard error. The
        packages are the ones dpkg installed, or with --sysroot DIR those
        of a sysroot made by scripts/make-sysroot.sh. A package whose older
        versions have a published fault the program reaches is required at
        its first version without it (FIXED_FROM)
"""

import argparse
import glob
import json
import re
import subprocess
import sys

# The version of a symbol family, e.g. GLIBC_2.34 or CXXABI_ARM_1.3.3.
VERSION_NAME = re.compile(r"^(.*?_)(\d+(?:\.\d+)*)$")


def readelf(cmd, args, path):
    out = subprocess.run(cmd.split() + args + [path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("device-requirements: %s %s: %s" % (cmd, " ".join(args), out.stderr.strip()))
    return out.stdout


def version_key(number):
    return tuple(int(n) for n in number.split("."))


def facts(cmd, path):
    header = readelf(cmd, ["-h"], path)
    field = lambda name: re.search(r"^\s*%s:\s*(.*)$" % name, header, re.M).group(1).strip()
    flags = field("Flags")
    machine = ", ".join(
        [field("Machine"), field("Class"), field("Data").split(", ")[-1]]
        + [f.strip() for f in flags.split(",")[1:]]
    )

    # The attributes the CPU must have: ARM's build attributes, MIPS's ABI
    # flags (before its GOT listing), x86's ISA properties.
    cpu = []
    for line in readelf(cmd, ["-A"], path).splitlines():
        if re.match(r"^\s*(Primary|Static|PLT) GOT", line):
            break
        m = re.match(r"^\s*([A-Za-z][\w /-]*?):\s+(\S.*)$", line)
        if m and not m.group(1).startswith(("Attribute Section", "MIPS ABI Flags Version", "FLAGS")):
            cpu.append("%s: %s" % (m.group(1), m.group(2).strip()))
    notes = readelf(cmd, ["-n"], path)
    cpu += re.findall(r"^\s*Properties:\s*(.*)$", notes, re.M)
    kernel = re.search(r"^\s*OS: (\S+), ABI: (\S+)$", notes, re.M)

    program = readelf(cmd, ["-l", "-W"], path)
    interp = re.search(r"\[Requesting program interpreter: (\S+)\]", program)
    dynamic = readelf(cmd, ["-d", "-W"], path)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    runpath = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\]", dynamic)

    # Which library each version belongs to, then every imported symbol by
    # its version.
    library_of = {}
    current = None
    for line in readelf(cmd, ["-V", "-W"], path).splitlines():
        m = re.search(r"Version: \d+\s+File: (\S+)", line)
        if m:
            current = m.group(1)
        m = re.search(r"Name: (\S+)\s+Flags", line)
        if m and current:
            library_of[m.group(1)] = current
    imports = []
    for line in readelf(cmd, ["--dyn-syms", "-W"], path).splitlines():
        m = re.match(r"^\s*\d+:\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s+UND\s+([^@\s]+)(?:@(\S+))?", line)
        if m:
            imports.append((m.group(1), m.group(2)))

    families = {}
    for symbol, version in imports:
        m = VERSION_NAME.match(version or "")
        if not m:
            continue
        family, number = m.groups()
        best = families.setdefault(family, {"version": number, "library": library_of.get(version), "symbols": []})
        if version_key(number) > version_key(best["version"]):
            best.update(version=number, library=library_of.get(version), symbols=[])
        if number == best["version"]:
            best["symbols"].append(symbol)
    for best in families.values():
        best["symbols"] = sorted(set(best["symbols"]))

    return {
        "machine": machine,
        "cpu": cpu,
        "kernel": "%s %s" % kernel.groups() if kernel else None,
        "interpreter": interp.group(1) if interp else None,
        "needed": needed,
        "versions": families,
        "runpath": runpath[0] if runpath else None,
        "imports": imports,
        "library_of": library_of,
    }


def demangle(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    names = out.stdout.splitlines() if out.returncode == 0 else []
    return names if len(names) == len(symbols) else list(symbols)


def cell(text):
    return text.replace("|", "\\|")


def table(f):
    code = lambda s: "`%s`" % cell(s)
    rows = [("machine", cell(f["machine"])), ("CPU", cell("; ".join(f["cpu"])) or "nothing stated")]
    if f["kernel"]:
        rows.append(("kernel", "%s or later" % cell(f["kernel"])))
    rows.append(("dynamic loader", code(f["interpreter"]) if f["interpreter"] else "none (static)"))
    rows.append(("libraries (NEEDED)", ", ".join(code(n) for n in f["needed"]) or "none"))
    for family in sorted(f["versions"]):
        best = f["versions"][family]
        rows.append(
            (
                "%s of %s" % (code(family), code(best["library"] or "?")),
                "%s, for %s" % (code(family + best["version"]), ", ".join(code(s) for s in demangle(best["symbols"]))),
            )
        )
    rows.append(("RUNPATH", code(f["runpath"]) if f["runpath"] else "none"))
    lines = ["| the device must provide | for this executable |", "|---|---|"]
    lines += ["| %s | %s |" % row for row in rows]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- Debian


# Packages whose earlier versions have a published fault that the program
# reaches, whatever symbols it takes: {package: the first version with the
# fixes}. TinyXML 2.6.2's endless parse of a UTF-8 text that ends one or two
# bytes after a byte 0xEF (CVE-2021-42260) and its assertion on a text that
# ends after a blank inside the XML declaration (CVE-2023-34194) each stop a
# boot on a damaged profile; Debian 12 fixes both from 2.6.2-6+deb12u1.
FIXED_FROM = {"libtinyxml2.6.2v5": "2.6.2-6+deb12u1"}


def with_fixes(package, minimum):
    """The version to require of the package: at least the first with the
    fixes of FIXED_FROM."""
    return newest(v for v in (minimum, FIXED_FROM.get(package)) if v)


# The packages of a sysroot, each a folder in it with the package's control
# files and the list of its files; None: the ones dpkg installed.
SYSROOT_PACKAGES = None


def owner(triple, soname):
    """The Debian package of the target that ships the library, or None."""
    patterns = ("/lib/%s/%s" % (triple, soname), "/usr/lib/%s/%s" % (triple, soname))
    if SYSROOT_PACKAGES:
        for listing in sorted(glob.glob("%s/*/list" % SYSROOT_PACKAGES)):
            with open(listing) as f:
                if set(patterns) & set(f.read().splitlines()):
                    return listing.split("/")[-2]
        return None
    for pattern in patterns:
        out = subprocess.run(["dpkg-query", "-S", pattern], capture_output=True, text=True)
        if out.returncode == 0:
            return out.stdout.split(":")[0].strip()
    return None


def dpkg_info(package, triple, suffix):
    if SYSROOT_PACKAGES:
        try:
            with open("%s/%s/%s" % (SYSROOT_PACKAGES, package, suffix)) as f:
                return f.read()
        except FileNotFoundError:
            return None
    arch = subprocess.run(
        ["dpkg-architecture", "-t", triple, "-q", "DEB_HOST_ARCH"], capture_output=True, text=True
    ).stdout.strip()
    for name in ("/var/lib/dpkg/info/%s:%s.%s" % (package, arch, suffix), "/var/lib/dpkg/info/%s.%s" % (package, suffix)):
        for path in glob.glob(name):
            with open(path) as f:
                return f.read()
    return None


def newest(versions):
    best = None
    for v in versions:
        if best is None or subprocess.run(["dpkg", "--compare-versions", v, "gt", best]).returncode == 0:
            best = v
    return best


def symbols_of(text, soname):
    """{name@version: minver} of the soname's part of a symbols file."""
    table = {}
    inside = False
    for line in text.splitlines():
        if line and not line[0].isspace() and line[0] not in "|*#":
            inside = line.split()[0] == soname
        elif inside:
            m = re.match(r"^\s+(?:\([^)]*\))?(\S+@\S+)\s+(\S+)", line)
            if m:
                table[m.group(1)] = m.group(2)
    return table


def minimum_version(f, triple, soname, package):
    """The lowest version of the package with every symbol the executable
    takes from the library: from the package's symbols file (a symbol without
    a version is listed as name@Base), else its shlibs file."""
    symbols = dpkg_info(package, triple, "symbols")
    if symbols:
        table = symbols_of(symbols, soname)
        wanted = []
        for symbol, version in f["imports"]:
            if version is None:
                wanted.append(table.get(symbol + "@Base"))
            elif f["library_of"].get(version) == soname:
                wanted.append(table.get("%s@%s" % (symbol, version)))
        return newest(v for v in wanted if v and v != "0")
    m = re.match(r"^(.*)\.so\.(.*)$", soname)
    if not m:
        return None
    line = re.search(
        r"^%s %s \S+ \(>= ([^)]+)\)" % (re.escape(m.group(1)), re.escape(m.group(2))),
        dpkg_info(package, triple, "shlibs") or "",
        re.M,
    )
    return line.group(1) if line else None


def debian_depends(f, triple):
    # One entry per package, at the highest minimum of its libraries.
    minimums = {}
    for soname in f["needed"]:
        package = owner(triple, soname)
        if package is None:
            print("device-requirements: %s: no Debian package of %s provides it" % (soname, triple), file=sys.stderr)
            continue
        minimums.setdefault(package, []).append(minimum_version(f, triple, soname, package))
    depends = []
    for package, versions in minimums.items():
        minimum = with_fixes(package, newest(v for v in versions if v))
        depends.append("%s (>= %s)" % (package, minimum) if minimum else package)
    return ", ".join(depends)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("--readelf", default="readelf", help="the readelf to use (default: readelf)")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--json", action="store_true")
    mode.add_argument("--debian-depends", action="store_true")
    parser.add_argument("--multiarch", help="the target's multiarch triple, e.g. arm-linux-gnueabihf")
    parser.add_argument("--sysroot", default="", help="the sysroot whose packages the target's libraries are")
    args = parser.parse_args()
    global SYSROOT_PACKAGES
    if args.sysroot:
        SYSROOT_PACKAGES = args.sysroot.rstrip("/") + "/.dpkg"
    f = facts(args.readelf, args.executable)
    if args.json:
        print(json.dumps({k: v for k, v in f.items() if k not in ("imports", "library_of")}, indent=1, sort_keys=True))
    elif args.debian_depends:
        if not args.multiarch:
            parser.error("--debian-depends needs --multiarch")
        print(debian_depends(f, args.multiarch))
    else:
        sys.stdout.write(table(f))


if __name__ == "__main__":
    main()
