# SPDX-License-Identifier: MIT
"""The product built for 32-bit ARM against the suite's sysroot exactly as
four build systems drive CMake: Buildroot's cmake-package, Yocto's cmake
class, debhelper's cmake build system and a vendor SDK's own toolchain file.
The project options of the first two are read from their recipes under
recipes/, so that the recipes are what is tested. Each staging must hold the
same files at the same places (but for the init script's name and the unit's
folder, which the recipe chooses), boot files that start the staged program,
nothing with a run path or a build folder's path in it, and a program that
runs on the simulated board under the emulator. The recipes' host packages
of sc_dump, built on the PC their way, install the tool and its schema only.

Reproducible: the same sources, copied to two folders of different names and
path lengths and built there at two different times, install the same bytes
and make the same Debian package."""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import driver
from simboard import Board, Runner

SOURCE = Path(__file__).resolve().parents[2]

ARGS = None
BUILDROOT_MK = SOURCE / "recipes/buildroot/package/do-before-app/do-before-app.mk"
YOCTO_BB = SOURCE / "recipes/yocto/recipes-core/do-before-app/do-before-app_1.0.bb"
YOCTO_NATIVE_BB = YOCTO_BB.with_name("do-before-app-native_1.0.bb")

# What every staging holds, with the two places a recipe may choose.
STAGED = ["etc/default/do_before_app", "etc/init.d/{init}", "usr/bin/do_before_app", "usr/libexec/do_before_app/boot-run",
          "{unitdir}/do_before_app.service"]
DEFAULT_INIT = "do_before_app"
DEFAULT_UNITDIR = "usr/lib/systemd/system"

# The values of Yocto's own variables the recipe uses (bitbake.conf with no
# usrmerge), and the path values the cmake class passes for them.
YOCTO_DEFAULTS = {
    "prefix": "/usr",
    "sysconfdir": "/etc",
    "localstatedir": "/var",
    "systemd_system_unitdir": "/lib/systemd/system",
    "PN": "do-before-app",
}


def jobs():
    """Parallel jobs of each build: the project's DBA_JOBS from the
    environment, as the test command passes it on, but no more than the
    processors the test holds (CTest's PROCESSORS, --processors)."""
    value = os.environ.get("DBA_JOBS", "")
    return str(min(int(value), ARGS.processors)) if value.isdigit() and int(value) > 0 else str(ARGS.processors)


def sh(cmd, cwd, env=None, what=""):
    out = subprocess.run([str(c) for c in cmd], cwd=cwd, env=env, capture_output=True, text=True)
    if out.returncode != 0:
        raise AssertionError("%s: %s failed (%d):\n%s%s" % (what, shlex.join(map(str, cmd)), out.returncode,
                                                          out.stdout[-4000:], out.stderr[-4000:]))
    return out.stdout


def copy_source(dest: Path):
    """The sources as a build system unpacks them: the tracked files, or, in a
    tree that is no git checkout, everything but its build folders."""
    out = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], capture_output=True)
    if out.returncode == 0 and out.stdout:
        for name in out.stdout.decode().split("\0"):
            if name and (SOURCE / name).is_file():
                (dest / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(SOURCE / name, dest / name)
    else:
        shutil.copytree(SOURCE, dest, dirs_exist_ok=True, ignore=lambda d, names: (
            [n for n in names if n in ("build", "out", "staging")] if Path(d) == SOURCE else []) + [".git"])


def buildroot_variable(name, config):
    """A variable of the package's .mk as make evaluates it for a
    configuration (Buildroot's own variables as CONFIG gives them), Buildroot's
    macros left out."""
    program = "BR2_EXTERNAL_DO_BEFORE_APP_PATH := %s\n" % BUILDROOT_MK.parents[2]
    program += "".join("%s := %s\n" % kv for kv in config.items())
    program += "include %s\nexport DBA_VALUE = $(%s)\nprint: ; @printf '%%s\\n' \"$$DBA_VALUE\"\n" % (BUILDROOT_MK, name)
    out = subprocess.run(["make", "-s", "--no-print-directory", "-f", "-", "print"], input=program,
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def buildroot_conf_opts(config, prefix="DO_BEFORE_APP"):
    return buildroot_variable(prefix + "_CONF_OPTS", config).split()


def bitbake_variables(recipe: Path):
    """The assignments of a recipe and the files it requires, in the subset of
    BitBake's syntax the recipes use; a shell function's body as "NAME()"."""
    values = {}
    lines = recipe.read_text().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        while line.endswith("\\") and i + 1 < len(lines):
            i += 1
            line = line[:-1] + " " + lines[i]
        i += 1
        stripped = line.strip()
        if not stripped or stripped.startswith("#") or stripped.startswith("inherit "):
            continue
        if stripped.startswith(("require ", "include ")):
            values.update(bitbake_variables(recipe.parent / stripped.split(None, 1)[1]))
            continue
        function = re.match(r"^(\w+)\(\)\s*\{$", stripped)
        if function:
            body = []
            while i < len(lines) and lines[i].strip() != "}":
                body.append(lines[i].strip())
                i += 1
            i += 1
            values[function.group(1) + "()"] = "\n".join(body)
            continue
        match = re.match(r'^([\w:${}-]+)\s*(\?=|\+=|=)\s*"(.*)"$', stripped)
        if not match:
            raise ValueError("%s: a line the test cannot read: %s" % (recipe, line))
        name, op, value = match.groups()
        if op == "?=":
            values.setdefault(name, value)
        elif op == "+=":
            values[name] = (values.get(name, "") + " " + value).strip()
        else:
            values[name] = value
    return values


def bitbake_expand(text, values, row=None):
    def one(match):
        name = match.group(1)
        if name.startswith("@"):
            raise ValueError("a Python expression the test cannot expand: " + name)
        if row and name in row:
            return row[name]
        if name in values:
            return bitbake_expand(values[name], values, row)
        if name in YOCTO_DEFAULTS:
            return YOCTO_DEFAULTS[name]
        raise ValueError("a variable the test does not know: ${%s}" % name)

    return re.sub(r"\$\{([^}]+)\}", one, text)


def yocto_extra_oecmake():
    values = bitbake_variables(YOCTO_BB)
    return bitbake_expand(values["EXTRA_OECMAKE"], values).split()


class Target:
    """The suite's cross toolchain and sysroot."""

    def __init__(self, args):
        self.triplet = args.triplet
        self.sysroot = args.sysroot
        self.processor = args.processor
        self.cc = args.triplet + "-gcc"
        self.cxx = args.triplet + "-g++"

    def pkg_config_libdir(self):
        return "%s/usr/lib/%s/pkgconfig:%s/usr/share/pkgconfig" % (self.sysroot, self.triplet, self.sysroot)


def buildroot(t, work: Path, target: Target):
    """Buildroot's cmake-package (package/pkg-cmake.mk) for a target package
    that supports an in-source build, the default: the sources copied into
    output/build/PKG-VERSION, configured there, built with make and installed
    with `make DESTDIR=$(TARGET_DIR) install/fast`. The toolchain file is the
    one Buildroot writes (HOST_DIR/share/buildroot/toolchainfile.cmake), and
    pkg-config is its host pkgconf, which reads only the staging folder's .pc
    files. The configuration is BusyBox init's."""
    src = work / "output/build/do-before-app-1.0"
    src.mkdir(parents=True)
    copy_source(src)
    toolchain = work / "output/host/share/buildroot/toolchainfile.cmake"
    (toolchain.parent / "Platform").mkdir(parents=True)
    (toolchain.parent / "Platform/Buildroot.cmake").write_text("set(CMAKE_SYSTEM_NAME Linux)\ninclude(Platform/Linux)\n")
    # The build type's flags are emptied but for -DNDEBUG, so that the
    # configuration's -Os is the one that counts.
    toolchain.write_text("""
list(APPEND CMAKE_MODULE_PATH ${{CMAKE_CURRENT_LIST_DIR}})
set(CMAKE_SYSTEM_NAME Buildroot)
set(CMAKE_SYSTEM_PROCESSOR {p})
set(CMAKE_C_FLAGS_DEBUG "" CACHE STRING "Debug CFLAGS")
set(CMAKE_CXX_FLAGS_DEBUG "" CACHE STRING "Debug CXXFLAGS")
set(CMAKE_C_FLAGS_RELEASE " -DNDEBUG" CACHE STRING "Release CFLAGS")
set(CMAKE_CXX_FLAGS_RELEASE " -DNDEBUG" CACHE STRING "Release CXXFLAGS")
set(CMAKE_BUILD_TYPE Release CACHE STRING "Buildroot build configuration")
set(CMAKE_C_FLAGS "-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -Os -g0 ${{CMAKE_C_FLAGS}}" CACHE STRING "Buildroot CFLAGS")
set(CMAKE_CXX_FLAGS "-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -Os -g0 ${{CMAKE_CXX_FLAGS}}" CACHE STRING "Buildroot CXXFLAGS")
set(CMAKE_EXE_LINKER_FLAGS "${{CMAKE_EXE_LINKER_FLAGS}}" CACHE STRING "Buildroot LDFLAGS for executables")
set(CMAKE_INSTALL_SO_NO_EXE 0)
set(CMAKE_PROGRAM_PATH "{host}/bin")
set(CMAKE_SYSROOT "{s}")
set(CMAKE_FIND_ROOT_PATH "{s}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{{PKG_CONFIG_SYSROOT_DIR}} "{s}")
set(CMAKE_C_COMPILER "{cc}")
set(CMAKE_CXX_COMPILER "{cxx}")
""".format(p=target.processor, s=target.sysroot, host=work / "output/host", cc=target.cc, cxx=target.cxx))
    env = dict(os.environ, PKG_CONFIG_LIBDIR=target.pkg_config_libdir(), PKG_CONFIG_SYSROOT_DIR=target.sysroot)
    env.pop("PKG_CONFIG_PATH", None)
    options = buildroot_conf_opts({"BR2_INIT_BUSYBOX": "y"})
    t.assertIn("-DDBA_INIT_SCRIPT_NAME=S05do_before_app", options)
    sh(["rm", "-f", "CMakeCache.txt"], src)
    sh(["cmake", src,
        "-DCMAKE_TOOLCHAIN_FILE=%s" % toolchain,
        "-DCMAKE_BUILD_TYPE=Release",
        "-DCMAKE_INSTALL_PREFIX=/usr",
        "-DCMAKE_COLOR_MAKEFILE=OFF",
        "-DBUILD_DOC=OFF", "-DBUILD_DOCS=OFF", "-DBUILD_EXAMPLE=OFF", "-DBUILD_EXAMPLES=OFF",
        "-DBUILD_TEST=OFF", "-DBUILD_TESTS=OFF", "-DBUILD_TESTING=OFF",
        "-DBUILD_SHARED_LIBS=ON"] + options, src, env, "Buildroot configure")
    sh(["make", "-j" + jobs(), "-C", src], src, env, "Buildroot build")
    # The configuration's optimisation alone, not the build type's.
    flags = (src / "product/exe/do_before_app/CMakeFiles/do_before_app.dir/flags.make").read_text()
    t.assertEqual(re.findall(r"(?<!\S)-O\w*", re.search(r"^CXX_FLAGS = (.*)$", flags, re.M).group(1)), ["-Os"])
    # BUILD_TESTING=OFF: the program and the base library it links, nothing
    # of the tests' or the maintainers' own.
    built = sorted(p.name for p in src.rglob("*") if p.is_file() and "CMakeFiles" not in p.parts
                   and os.access(p, os.X_OK) and p.read_bytes()[:4] == b"\x7fELF")
    t.assertEqual(built, ["do_before_app", "libbase.so"])
    stage = work / "output/target"
    sh(["make", "-C", src, "DESTDIR=%s" % stage, "install/fast"], src, env, "Buildroot install")
    return stage, [src], options


def yocto(t, work: Path, target: Target):
    """Yocto's cmake class (meta/classes-recipe/cmake.bbclass): Ninja, out of
    the source tree (externalsrc builds the checkout itself), the toolchain
    file the class writes, with the compiler's --sysroot in the flags and no
    CMAKE_SYSROOT; pkg-config's folders in the environment bitbake exports;
    cmake_do_configure's install folders; cmake_do_compile, then
    `DESTDIR=${D} cmake --build ${B} --target install`."""
    workdir = work / "tmp/work/do-before-app/1.0-r0"
    build, dest = workdir / "build", workdir / "image"
    build.mkdir(parents=True)
    debug_map = "-fmacro-prefix-map={w}=/usr/src/debug/do-before-app/1.0-r0 " \
                "-fdebug-prefix-map={w}=/usr/src/debug/do-before-app/1.0-r0 " \
                "-fdebug-prefix-map={s}= ".format(w=workdir, s=target.sysroot)
    flags = "--sysroot=%s -O2 -pipe -g -feliminate-unused-debug-types %s" % (target.sysroot, debug_map)
    toolchain = workdir / "toolchain.cmake"
    toolchain.write_text("""
set( CMAKE_SYSTEM_NAME Linux )
set( CMAKE_SYSTEM_PROCESSOR {p} )
set( CMAKE_C_COMPILER {cc} )
set( CMAKE_CXX_COMPILER {cxx} )
set( CMAKE_ASM_COMPILER {cc} )
set( CMAKE_C_FLAGS "{f}" CACHE STRING "CFLAGS" )
set( CMAKE_CXX_FLAGS "{f} -fvisibility-inlines-hidden" CACHE STRING "CXXFLAGS" )
set( CMAKE_C_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CFLAGS for release" )
set( CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CXXFLAGS for release" )
set( CMAKE_C_LINK_FLAGS "--sysroot={s} -Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed" CACHE STRING "LDFLAGS" )
set( CMAKE_CXX_LINK_FLAGS "--sysroot={s} -Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed" CACHE STRING "LDFLAGS" )
set( CMAKE_FIND_ROOT_PATH {s} )
set( CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY )
set( CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER )
set( CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY )
set( CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY )
set( CMAKE_PROGRAM_PATH "/" )
set( CMAKE_INSTALL_RPATH  )
set( CMAKE_BUILD_RPATH_USE_ORIGIN ON )
set( CMAKE_LIBRARY_PATH /usr/lib /lib )
""".format(p=target.processor, cc=target.cc, cxx=target.cxx, f=flags, s=target.sysroot))
    env = dict(os.environ, PKG_CONFIG_LIBDIR=target.pkg_config_libdir(), PKG_CONFIG_SYSROOT_DIR=target.sysroot,
               PKG_CONFIG_DISABLE_UNINSTALLED="yes")
    env.pop("PKG_CONFIG_PATH", None)
    options = yocto_extra_oecmake()
    sh(["cmake", "-G", "Ninja", "-DCMAKE_MAKE_PROGRAM=ninja", SOURCE,
        "-DCMAKE_INSTALL_PREFIX:PATH=/usr",
        "-DCMAKE_INSTALL_BINDIR:PATH=bin",
        "-DCMAKE_INSTALL_SBINDIR:PATH=sbin",
        "-DCMAKE_INSTALL_LIBEXECDIR:PATH=libexec",
        "-DCMAKE_INSTALL_SYSCONFDIR:PATH=/etc",
        "-DCMAKE_INSTALL_SHAREDSTATEDIR:PATH=../com",
        "-DCMAKE_INSTALL_LOCALSTATEDIR:PATH=/var",
        "-DCMAKE_INSTALL_LIBDIR:PATH=lib",
        "-DCMAKE_INSTALL_INCLUDEDIR:PATH=include",
        "-DCMAKE_INSTALL_DATAROOTDIR:PATH=share",
        "-DPYTHON_EXECUTABLE:PATH=%s" % sys.executable,
        "-DPython_EXECUTABLE:PATH=%s" % sys.executable,
        "-DPython3_EXECUTABLE:PATH=%s" % sys.executable,
        "-DLIB_SUFFIX=",
        "-DCMAKE_INSTALL_SO_NO_EXE=0",
        "-DCMAKE_TOOLCHAIN_FILE:FILEPATH=%s" % toolchain,
        "-DCMAKE_NO_SYSTEM_FROM_IMPORTED=1",
        "-DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON",
        "-DFETCHCONTENT_FULLY_DISCONNECTED=ON"] + options + ["-Wno-dev"], build, env, "Yocto configure")
    sh(["cmake", "--build", build, "--target", "all", "--", "-j", jobs()], build, env, "Yocto compile")
    sh(["cmake", "--build", build, "--target", "install", "--", "-j", jobs()], build,
       dict(env, DESTDIR=str(dest)), "Yocto install")
    return dest, [build, workdir, SOURCE], options


def debhelper(t, work: Path, target: Target):
    """debhelper's cmake build system (Debian/Debhelper/Buildsystem/cmake.pm,
    compat 13) cross-building for armel: out of the source tree in
    obj-TRIPLET, dpkg-buildflags' flags in the environment (CPPFLAGS added to
    CFLAGS and CXXFLAGS), then `make -jN`, then `make -j1 install
    DESTDIR=debian/tmp`. A Debian cross build finds the armel libraries
    installed through multiarch; here they are in the sysroot, which
    -DCMAKE_SYSROOT names, and the triplet's pkg-config, which debhelper
    names, is a stand-in that reads the sysroot's .pc files."""
    src = work / "do-before-app-1.0"
    src.mkdir()
    copy_source(src)
    build = src / ("obj-" + target.triplet)
    build.mkdir()
    flags_env = dict(os.environ, DEB_HOST_ARCH=ARGS.deb_arch)
    flags = {}
    for name in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
        flags[name] = sh(["dpkg-buildflags", "--get", name], src, flags_env, "dpkg-buildflags").strip()
    env = dict(os.environ, CFLAGS=flags["CFLAGS"] + " " + flags["CPPFLAGS"],
               CXXFLAGS=flags["CXXFLAGS"] + " " + flags["CPPFLAGS"], LDFLAGS=flags["LDFLAGS"],
               DEB_BUILD_OPTIONS="nocheck")
    env.pop("PKG_CONFIG_PATH", None)
    pkg_config = work / "bin" / (target.triplet + "-pkg-config")
    pkg_config.parent.mkdir()
    pkg_config.write_text("#!/bin/sh\nPKG_CONFIG_LIBDIR=%s PKG_CONFIG_SYSROOT_DIR=%s exec pkg-config \"$@\"\n"
                          % (shlex.quote(target.pkg_config_libdir()), shlex.quote(target.sysroot)))
    pkg_config.chmod(0o755)
    sh(["cmake",
        "-DCMAKE_INSTALL_PREFIX=/usr",
        "-DCMAKE_BUILD_TYPE=None",
        "-DCMAKE_INSTALL_SYSCONFDIR=/etc",
        "-DCMAKE_INSTALL_LOCALSTATEDIR=/var",
        "-DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON",
        "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
        "-DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON",
        "-DFETCHCONTENT_FULLY_DISCONNECTED=ON",
        "-DCMAKE_INSTALL_RUNSTATEDIR=/run",
        "-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON",
        "-GUnix Makefiles",
        "-DCMAKE_VERBOSE_MAKEFILE=ON",
        "-DCMAKE_SYSTEM_NAME=Linux",
        "-DCMAKE_SYSTEM_PROCESSOR=armv7l",
        "-DCMAKE_C_COMPILER=" + target.cc,
        "-DCMAKE_CXX_COMPILER=" + target.cxx,
        "-DPKG_CONFIG_EXECUTABLE=%s" % pkg_config,
        "-DPKGCONFIG_EXECUTABLE=%s" % pkg_config,
        "-DQMAKE_EXECUTABLE=/usr/bin/%s-qmake" % target.triplet,
        "-DCMAKE_INSTALL_LIBDIR=lib/" + target.triplet,
        "-DCMAKE_SYSROOT=" + target.sysroot,
        ".."], build, env, "debhelper configure")
    sh(["make", "-j" + jobs(), "VERBOSE=1"], build, env, "debhelper build")
    stage = src / "debian/tmp"
    sh(["make", "-j1", "install", "DESTDIR=%s" % stage, "AM_UPDATE_INFO_DIR=no"], build, env, "debhelper install")
    return stage, [src, build], []


def vendor_sdk(t, work: Path, target: Target):
    """A vendor SDK's toolchain file, which names the system, the compilers
    and the sysroot and nothing else (no search modes, no pkg-config, no
    emulator), and the standard commands: configure with the prefix /usr,
    build, install with DESTDIR."""
    toolchain = work / "sdk/arm-vendor-linux.cmake"
    toolchain.parent.mkdir(parents=True)
    toolchain.write_text("""set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER {cc})
set(CMAKE_CXX_COMPILER {cxx})
set(CMAKE_SYSROOT {s})
""".format(cc=target.cc, cxx=target.cxx, s=target.sysroot))
    build = work / "build"
    env = dict(os.environ)
    for name in ("PKG_CONFIG_PATH", "PKG_CONFIG_LIBDIR", "PKG_CONFIG_SYSROOT_DIR"):
        env.pop(name, None)
    sh(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_TOOLCHAIN_FILE=%s" % toolchain, "-DCMAKE_INSTALL_PREFIX=/usr"],
       work, env, "vendor SDK configure")
    sh(["cmake", "--build", build, "-j", jobs()], work, env, "vendor SDK build")
    stage = work / "staging"
    sh(["cmake", "--install", build], work, dict(env, DESTDIR=str(stage)), "vendor SDK install")
    return stage, [build, SOURCE], []


ROWS = [("Buildroot", buildroot), ("Yocto", yocto), ("debhelper", debhelper), ("vendor SDK", vendor_sdk)]

def buildroot_host(work: Path):
    """Buildroot's host-cmake-package: in the source tree of
    output/build/host-do-before-app-1.0, the PC's compilers, the prefix
    HOST_DIR, then the package's own make options (its targets) and install
    commands. host-tinyxml's place is taken by the PC's TinyXML."""
    src, host = work / "output/build/host-do-before-app-1.0", work / "output/host"
    src.mkdir(parents=True)
    copy_source(src)
    config = {"BR2_CMAKE": "cmake", "HOST_MAKE_ENV": "", "HOST_DO_BEFORE_APP_BUILDDIR": str(src)}
    flags = "-O2 -isystem %s/include" % host
    ldflags = "-L%s/lib -Wl,-rpath,%s/lib" % (host, host)
    sh(["cmake", src,
        "-DCMAKE_INSTALL_SO_NO_EXE=0",
        "-DCMAKE_FIND_ROOT_PATH=%s" % host,
        "-DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=BOTH",
        "-DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH",
        "-DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH",
        "-DCMAKE_INSTALL_PREFIX=%s" % host,
        "-DCMAKE_C_FLAGS=" + flags, "-DCMAKE_CXX_FLAGS=" + flags,
        "-DCMAKE_EXE_LINKER_FLAGS=" + ldflags, "-DCMAKE_SHARED_LINKER_FLAGS=" + ldflags,
        "-DCMAKE_ASM_COMPILER=/usr/bin/as", "-DCMAKE_C_COMPILER=/usr/bin/gcc", "-DCMAKE_CXX_COMPILER=/usr/bin/g++",
        "-DCMAKE_COLOR_MAKEFILE=OFF",
        "-DBUILD_DOC=OFF", "-DBUILD_DOCS=OFF", "-DBUILD_EXAMPLE=OFF", "-DBUILD_EXAMPLES=OFF",
        "-DBUILD_TEST=OFF", "-DBUILD_TESTS=OFF", "-DBUILD_TESTING=OFF"]
       + buildroot_conf_opts(config, "HOST_DO_BEFORE_APP"), src, what="Buildroot host configure")
    targets = buildroot_variable("HOST_DO_BEFORE_APP_MAKE_OPTS", config).split()
    sh(["make", "-j" + jobs(), "-C", src] + targets, src, what="Buildroot host build")
    sh(["sh", "-c", buildroot_variable("HOST_DO_BEFORE_APP_INSTALL_CMDS", config)], src,
       what="Buildroot host install")
    return host, src


def yocto_native(work: Path):
    """Yocto's cmake class for a native recipe: the prefix in the native
    sysroot, OECMAKE_TARGET_COMPILE's targets, the recipe's do_install.
    tinyxml-native's place is taken by the PC's TinyXML."""
    values = bitbake_variables(YOCTO_NATIVE_BB)
    workdir = work / "tmp/work/x86_64-linux/do-before-app-native/1.0-r0"
    build, dest = workdir / "build", workdir / "image"
    build.mkdir(parents=True)
    prefix = str(work / "tmp/work/x86_64-linux/do-before-app-native/1.0-r0/recipe-sysroot-native/usr")
    row = {"B": str(build), "D": str(dest)}
    sh(["cmake", "-G", "Ninja", "-DCMAKE_MAKE_PROGRAM=ninja", SOURCE,
        "-DCMAKE_INSTALL_PREFIX:PATH=" + prefix,
        "-DCMAKE_INSTALL_BINDIR:PATH=bin",
        "-DCMAKE_INSTALL_SYSCONFDIR:PATH=%s/../etc" % prefix,
        "-DCMAKE_INSTALL_LIBDIR:PATH=lib",
        "-DCMAKE_INSTALL_DATAROOTDIR:PATH=share",
        "-DCMAKE_C_COMPILER=gcc", "-DCMAKE_CXX_COMPILER=g++",
        "-DCMAKE_C_FLAGS=-O2 -pipe", "-DCMAKE_CXX_FLAGS=-O2 -pipe",
        "-DCMAKE_INSTALL_SO_NO_EXE=0", "-DCMAKE_NO_SYSTEM_FROM_IMPORTED=1",
        "-DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON", "-DFETCHCONTENT_FULLY_DISCONNECTED=ON"]
       + bitbake_expand(values["EXTRA_OECMAKE"], values, row).split() + ["-Wno-dev"], build,
       what="Yocto native configure")
    targets = bitbake_expand(values["OECMAKE_TARGET_COMPILE"], values, row).split()
    sh(["cmake", "--build", build, "--target"] + targets + ["--", "-j", jobs()], build, what="Yocto native compile")
    sh(["sh", "-ec", bitbake_expand(values["do_install()"], values, row)], build, what="Yocto native install")
    return dest / prefix.lstrip("/"), build


HOST_ROWS = [("Buildroot host package", buildroot_host), ("Yocto native recipe", yocto_native)]



def files_under(root: Path):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def option(options, name, default):
    for o in options:
        if o.startswith("-D%s=" % name) or o.startswith("-D%s:" % name):
            return o.split("=", 1)[1]
    return default


class BuildSystems(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="dba-build-systems-")
        cls.target = Target(ARGS)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check_staging(self, stage: Path, folders, options):
        init = option(options, "DBA_INIT_SCRIPT_NAME", DEFAULT_INIT)
        unitdir = option(options, "DBA_SYSTEMD_UNITDIR", DEFAULT_UNITDIR).strip("/")
        expected = sorted(f.format(init=init, unitdir=unitdir) for f in STAGED)
        self.assertEqual(files_under(stage), expected)

        # The boot files start the staged program: the unit through the init
        # script's copy outside /etc/init.d, and the script and the copy the
        # program.
        script = (stage / "etc/init.d" / init).read_bytes()
        self.assertEqual((stage / "usr/libexec/do_before_app/boot-run").read_bytes(), script)
        program = re.search(r"^PROGRAM=(\S+)$", script.decode(), re.M).group(1)
        self.assertEqual(program, "/usr/bin/do_before_app")
        unit = (stage / unitdir / "do_before_app.service").read_text()
        exec_start = re.search(r"^ExecStart=(\S+)", unit, re.M).group(1)
        self.assertEqual(exec_start, "/usr/libexec/do_before_app/boot-run")

        # Nothing carries a run path or the path of a folder it was built in.
        for name in files_under(stage):
            data = (stage / name).read_bytes()
            for folder in folders + [self.tmp.name]:
                self.assertNotIn(str(folder).encode(), data, "%s names %s" % (name, folder))
            if data.startswith(b"\x7fELF"):
                dynamic = sh([ARGS.readelf, "-d", stage / name], stage, what="readelf")
                self.assertEqual(re.findall(r"\((?:RPATH|RUNPATH)\).*", dynamic), [], name)

        # The staged program on the simulated board: the clock from the RTC.
        base = os.path.dirname(os.path.abspath(ARGS.base))
        runner = Runner(str(stage / "usr/bin/do_before_app"), ARGS.lib, ARGS.emulator + " -E LD_LIBRARY_PATH=" + base)
        gpio = {line: {"direction": b"in\n", "value": b"0\n"} for line in (4, 5)}
        run = runner.run(Board(profile=(SOURCE / "examples/dvr.xml").read_text(), rtc=1700000000,
                               clock=1600000000, gpio=gpio))
        self.assertEqual((run.status, run.clock), (0, 1700000000), run.log.decode() + run.stderr.decode())

    def test_each_build_system_stages_the_same_image(self):
        for name, build in ROWS:
            with self.subTest(name):
                work = Path(self.tmp.name) / name.replace(" ", "-")
                work.mkdir()
                stage, folders, options = build(self, work, self.target)
                self.check_staging(stage, folders, options)
                shutil.rmtree(work)

    def test_each_host_package_installs_only_the_desk_tool(self):
        for name, build in HOST_ROWS:
            with self.subTest(name):
                work = Path(self.tmp.name) / name.replace(" ", "-")
                work.mkdir()
                prefix, tree = build(work)
                self.assertEqual(files_under(prefix), ["bin/sc_dump", "share/do_before_app/dvr.xsd"])
                # Nothing but the tool and what it links was built.
                self.assertFalse((tree / "product/exe/do_before_app/do_before_app").exists())
                sc_dump = prefix / "bin/sc_dump"
                xsd = sh([sc_dump, "--xsd"], work, what="sc_dump --xsd")
                self.assertEqual(xsd, (prefix / "share/do_before_app/dvr.xsd").read_text())
                sh([sc_dump, SOURCE / "examples/dvr.xml"], work, what="sc_dump on the example")
                shutil.rmtree(work)


def build_and_package(src: Path, build: Path, stage: Path, target: Target):
    """The standard form: a toolchain file with the compilers and the
    sysroot, the prefix /usr, the install staged with DESTDIR; then cpack."""
    toolchain = build.parent / "toolchain.cmake"
    toolchain.write_text("set(CMAKE_SYSTEM_NAME Linux)\nset(CMAKE_SYSTEM_PROCESSOR arm)\n"
                         "set(CMAKE_C_COMPILER %s)\nset(CMAKE_CXX_COMPILER %s)\nset(CMAKE_SYSROOT %s)\n"
                         % (target.cc, target.cxx, target.sysroot))
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    sh(["cmake", "-S", src, "-B", build, "-DCMAKE_TOOLCHAIN_FILE=%s" % toolchain, "-DCMAKE_INSTALL_PREFIX=/usr"],
       build.parent, env, "configure")
    sh(["cmake", "--build", build, "-j", jobs()], build.parent, env, "build")
    sh(["cmake", "--install", build], build.parent, dict(env, DESTDIR=str(stage)), "install")
    sh(["cpack", "--config", build / "CPackConfig.cmake", "-B", stage.parent / "packages"], build, env, "cpack")
    return sorted((stage.parent / "packages").glob("*.deb"))


class Reproducible(unittest.TestCase):
    def test_two_folders_at_two_times_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="dba-reproducible-") as tmp:
            made = []
            for folder in ("a/src", "a-folder-with-a-much-longer-name/do_before_app-sources"):
                src = Path(tmp) / folder
                src.mkdir(parents=True)
                copy_source(src)
                if made:
                    # A later time: the sources' times too.
                    time.sleep(1.1)
                    for p in src.rglob("*"):
                        os.utime(p, None)
                build = src.parent / ("build-" + str(len(made)) * (1 + 9 * len(made)))
                build.mkdir()
                stage = src.parent / "staging"
                debs = build_and_package(src, build, stage, Target(ARGS))
                self.assertEqual([d.name for d in debs], ["do-before-app_%s_%s.deb" % (ARGS.version, ARGS.deb_arch)])
                made.append((stage, debs[0]))
            (stage_a, deb_a), (stage_b, deb_b) = made
            self.assertEqual(files_under(stage_a), files_under(stage_b))
            self.assertIn("usr/bin/do_before_app", files_under(stage_a))
            differ = [name for name in files_under(stage_a)
                      if (stage_a / name).read_bytes() != (stage_b / name).read_bytes()]
            if deb_a.read_bytes() != deb_b.read_bytes():
                differ.append(deb_a.name)
            self.assertEqual(differ, [], self.explain(made, differ))

    @staticmethod
    def explain(made, differ):
        """diffoscope's account of the differences, where it is installed."""
        if not shutil.which("diffoscope"):
            return "(diffoscope, Debian package diffoscope-minimal, would say how they differ)"
        (stage_a, deb_a), (stage_b, deb_b) = made
        text = []
        for name in differ:
            a, b = (deb_a, deb_b) if name == deb_a.name else (stage_a / name, stage_b / name)
            out = subprocess.run(["diffoscope", "--no-progress", "--text", "-", str(a), str(b)],
                                 capture_output=True, text=True)
            text.append(out.stdout[:6000] + out.stderr[:2000])
        return "\n".join(text)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--processors", type=int, default=2, help="the processors CTest gives the test")
    parser.add_argument("--triplet", required=True, help="the cross compiler's prefix, e.g. arm-linux-gnueabi")
    parser.add_argument("--sysroot", required=True, help="the target's libraries (scripts/make-sysroot.sh)")
    parser.add_argument("--processor", default="arm", help="CMAKE_SYSTEM_PROCESSOR")
    parser.add_argument("--deb-arch", required=True, help="Debian's name of the architecture")
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--lib", required=True, help="the suite's board library, built for the target")
    parser.add_argument("--base", required=True, help="the suite's stand-in base library, built for the target")
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--version", required=True, help="the project's version")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
