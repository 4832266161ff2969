#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
#   scripts/install-deps.sh host     build and test on this PC
#   scripts/install-deps.sh armhf    cross-build for the device and test under qemu-arm
#   scripts/install-deps.sh system   boot the device build in qemu-system-arm
#   scripts/install-deps.sh fuzz     build and run the libFuzzer targets
#   scripts/install-deps.sh memory   measure the program's memory (scripts/measure-memory.sh)
set -euo pipefail

# systemd: systemd-analyze checks the boot unit. dpkg-dev: dpkg-shlibdeps,
# the oracle of the device requirements' Debian dependencies.
host_pkgs=(cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev python3 util-linux
    libxml2-utils systemd dpkg-dev)
# The init script runs under each shell a device may have; the manual pages
# are checked by both formatters.
host_pkgs+=(dash busybox mandoc groff)
# The target's libraries come through multiarch; the tests run on its own C
# library (libc6:armhf) under the user-mode emulator.
armhf_pkgs=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf libtinyxml-dev:armhf
    libgtest-dev:armhf libgmock-dev:armhf zlib1g-dev:armhf libssl-dev:armhf libbenchmark-dev:armhf)
# The system test also downloads a kernel and busybox by package name at run
# time, so it needs package lists that still name the current versions.
system_pkgs=(qemu-system-arm cpio)

# libFuzzer with its sanitizer runtimes comes with clang.
fuzz_pkgs=(clang libclang-rt-14-dev)
memory_pkgs=(time valgrind)

want=()
refresh_lists=no
for group in "${@:-host}"; do
    case "$group" in
    host) want+=("${host_pkgs[@]}") ;;
    armhf) want+=("${armhf_pkgs[@]}") ;;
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
    if [ "$stale_lists" = yes ]; then
        echo "install-deps: refreshing the package lists"
        apt-get update -qq
    fi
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
