#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a build needs, only those that are missing.
#   scripts/install-deps.sh host     build and test on this PC
#   scripts/install-deps.sh armhf    cross-build for the device and test under qemu-arm
#   scripts/install-deps.sh armel    cross-build for ARMv5TE and test under qemu-arm
#   scripts/install-deps.sh mipsel   cross-build for 32-bit MIPS and test under qemu-mipsel
#   scripts/install-deps.sh system   boot the device builds in qemu-system-arm and -mipsel
#   scripts/install-deps.sh fuzz     build and run the libFuzzer targets
#   scripts/install-deps.sh memory   measure the program's memory (bench/measure-memory.sh)
set -euo pipefail

# systemd: systemd-analyze checks the boot unit. dpkg-dev: the Debian
# packages' architecture, and dpkg-shlibdeps, the oracle of their
# dependencies; lintian checks the packages.
host_pkgs=(cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev python3 util-linux
    libxml2-utils systemd dpkg-dev lintian)
# reuse: every file of the tree says its licence. diffoscope: what differs
# between two builds that should be the same.
host_pkgs+=(reuse diffoscope-minimal)
# The init script runs under each shell a device may have; the manual pages
# are checked by both formatters.
host_pkgs+=(dash busybox mandoc groff)
# Ninja, the generator Yocto builds with; clang 13, which Debian 12 ships
# beside clang 14: the suite runs under both.
host_pkgs+=(ninja-build clang-13)
# The target's libraries come through multiarch; the tests run on its own C
# library (libc6:armhf) under the user-mode emulator.
armhf_pkgs=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf libtinyxml-dev:armhf
    libgtest-dev:armhf libgmock-dev:armhf zlib1g-dev:armhf libssl-dev:armhf libbenchmark-dev:armhf)
# armel and mipsel: the cross compiler here, the target's libraries in a
# sysroot of its Debian packages (scripts/make-sysroot.sh), for which apt
# needs only that architecture's package lists. Multiarch would need the
# target's libc6 at exactly the host's version, which another suite's
# security update breaks.
armel_pkgs=(g++-arm-linux-gnueabi qemu-user)
mipsel_pkgs=(g++-mipsel-linux-gnu qemu-user)
# The system test also downloads a kernel and busybox by package name at run
# time, so it needs package lists that still name the current versions.
# qemu-system-mips has the little-endian qemu-system-mipsel too.
system_pkgs=(qemu-system-arm qemu-system-mips cpio)

# libFuzzer with its sanitizer runtimes comes with clang.
fuzz_pkgs=(clang libclang-rt-14-dev)
memory_pkgs=(time valgrind)

want=()
sysroots=()
refresh_lists=no
for group in "${@:-host}"; do
    case "$group" in
    host) want+=("${host_pkgs[@]}") ;;
    armhf) want+=("${armhf_pkgs[@]}") ;;
    armel)
        want+=("${armel_pkgs[@]}")
        sysroots+=(armel)
        ;;
    mipsel)
        want+=("${mipsel_pkgs[@]}")
        sysroots+=(mipsel)
        ;;
    fuzz) want+=("${fuzz_pkgs[@]}") ;;
    memory) want+=("${memory_pkgs[@]}") ;;
    system)
        want+=("${system_pkgs[@]}")
        refresh_lists=yes
        ;;
    *)
        echo "install-deps: unknown group '$group'" >&2
        exit 2
        ;;
    esac
done

make_sysroots() {
    for arch in "${sysroots[@]}"; do
        "$(dirname "$0")/make-sysroot.sh" "$arch"
    done
}

# Without its architecture apt has no lists to fetch a sysroot's packages from.
for arch in "${sysroots[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "install-deps: apt lacks the $arch architecture (run as root, or dpkg --add-architecture $arch)" >&2
            exit 1
        fi
        dpkg --add-architecture "$arch"
        new_arch=yes
    fi
done

missing=()
for pkg in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
stale_lists=no
if [ "$refresh_lists" = yes ] && [ "$(id -u)" -eq 0 ] &&
    [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
    stale_lists=yes
fi
if [ ${#missing[@]} -eq 0 ]; then
    if [ "$stale_lists" = yes ] || [ "${new_arch:-no}" = yes ]; then
        echo "install-deps: refreshing the package lists"
        apt-get update -qq
    fi
    make_sysroots
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':armhf$' && ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
make_sysroots
