#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
#   scripts/install-deps.sh host     build and test on this PC
#   scripts/install-deps.sh armhf    cross-build for the device and test under qemu-arm
set -euo pipefail

host_pkgs=(cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev python3 util-linux)
# The target's libraries come through multiarch; the tests run on its own C
# library (libc6:armhf) under the user-mode emulator.
armhf_pkgs=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf libtinyxml-dev:armhf
    libgtest-dev:armhf libgmock-dev:armhf zlib1g-dev:armhf libssl-dev:armhf)

want=()
for group in "${@:-host}"; do
    case "$group" in
    host) want+=("${host_pkgs[@]}") ;;
    armhf) want+=("${armhf_pkgs[@]}") ;;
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
[ ${#missing[@]} -eq 0 ] && exit 0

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
