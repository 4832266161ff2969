#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
#   scripts/install-deps.sh host     build and test on this PC
set -euo pipefail

host_pkgs=(cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev python3 util-linux)

want=()
for group in "${@:-host}"; do
    case "$group" in
    host) want+=("${host_pkgs[@]}") ;;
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
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
