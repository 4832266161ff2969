#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lays out the target's libraries for a cross build in a folder of its own,
# the way a vendor SDK ships its sysroot: Debian's packages of that
# architecture, fetched by name with `apt-get download` and unpacked with
# dpkg-deb, never installed. The toolchain file builds against the folder
# (CMAKE_SYSROOT, pkg-config's PKG_CONFIG_SYSROOT_DIR) and the user-mode
# emulator runs the tests on its C library (qemu -L). Nothing on this machine
# changes, and no multiarch install is needed, which a host whose own libc6
# comes from another suite than the target's cannot have.
#   scripts/make-sysroot.sh ARCH [DIR]    (default DIR: build/sysroot/ARCH)
# A folder made for the same package list is kept; remove it to fetch anew.
# Beside the files, .dpkg/PKG/ keeps what dpkg would know of each package had
# it installed it: its control files (shlibs, symbols) and, in "list", the
# files it holds, for scripts/device-requirements.py --sysroot.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: make-sysroot.sh ARCH [DIR]}
dir=${2:-build/sysroot/$arch}

# What the program, its tests and tools need at build and at run time. The C
# library's and libstdc++'s headers and link files come with the cross
# compiler; here are the run-time copies that programs load under the
# emulator, and every other library with its headers.
pkgs=(libc6 libgcc-s1 libstdc++6 libatomic1
    libtinyxml2.6.2v5 libtinyxml-dev
    libgtest-dev libgmock-dev
    zlib1g zlib1g-dev libssl3 libssl-dev)

stamp="$dir/.packages"
want="$(printf '%s\n' "${pkgs[@]}")"
if [ -f "$stamp" ] && [ "$(cut -d' ' -f1 "$stamp")" = "$want" ] && [ -d "$dir/.dpkg" ]; then
    exit 0
fi

download() {
    # apt's sandbox user cannot write to a folder made by root.
    (cd "$debs" && apt-get download -q -o APT::Sandbox::User=root "${pkgs[@]/%/:$arch}") >"$debs/.log" 2>&1
}

mkdir -p "$(dirname "$dir")"
tmp=$(mktemp -d "$dir.new.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
debs="$tmp/debs"
mkdir "$debs"
if ! download; then
    # Package lists older than the archive name versions it no longer has.
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq
        rm -f "$debs"/*.deb
        download || {
            cat "$debs/.log" >&2
            exit 1
        }
    else
        cat "$debs/.log" >&2
        echo "make-sysroot: apt-get download failed (is the $arch architecture in apt? see scripts/install-deps.sh)" >&2
        exit 1
    fi
fi
root="$tmp/root"
mkdir -p "$root/.dpkg"
: >"$tmp/packages"
for pkg in "${pkgs[@]}"; do
    deb=$(ls "$debs/${pkg}_"*.deb)
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -e "$deb" "$root/.dpkg/$pkg"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\.||' -e 's|/$||' | grep . >"$root/.dpkg/$pkg/list"
    echo "$pkg $(dpkg-deb -f "$deb" Version)" >>"$tmp/packages"
done
# A link to an absolute path would lead out of the folder, to this machine's
# own files: point it at its target inside the folder instead.
find "$root" -lname '/*' -print0 | while IFS= read -r -d '' link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" "$link"
done
mv "$tmp/packages" "$root/.packages"
rm -rf "$dir"
mv "$root" "$dir"
echo "make-sysroot: $arch libraries in $dir"
