#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Asks two C libraries of one target the questions the program puts to its
# own (scripts/c-library-probe.c: sscanf's %d and %lf, the time-zone rules,
# mktime past 2038), on the emulated core the target's tests run on: glibc,
# which the program is built with, and musl, which Debian ships for the same
# architectures. Prints how musl's answers differ from glibc's (a unified
# diff with no context; no line, no difference).
#   scripts/c-library-probe.sh armel|mipsel
# Needs the target's sysroot (scripts/install-deps.sh ARCH); musl is fetched
# by name with apt-get download into build/sysroot/ARCH-musl, never
# installed. The probe sets no clock, and runs without the right to.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: c-library-probe.sh armel|mipsel}
case "$arch" in
armel) triplet=arm-linux-gnueabi musl=arm-linux-musleabi qemu=(qemu-arm -cpu arm926) ;;
mipsel) triplet=mipsel-linux-gnu musl=mipsel-linux-musl qemu=(qemu-mipsel -cpu 24Kf) ;;
*)
    echo "c-library-probe: no target '$arch'" >&2
    exit 2
    ;;
esac
sysroot=build/sysroot/$arch
[ -d "$sysroot/lib/$triplet" ] || {
    echo "c-library-probe: no sysroot in $sysroot (scripts/install-deps.sh $arch)" >&2
    exit 1
}

muslroot=build/sysroot/$arch-musl
if [ ! -f "$muslroot/usr/lib/$musl/libc.a" ]; then
    tmp=$(mktemp -d)
    (cd "$tmp" && apt-get download -q -o APT::Sandbox::User=root "musl-dev:$arch" >/dev/null)
    dpkg-deb -x "$tmp"/musl-dev_*.deb "$muslroot"
    dpkg-deb -f "$tmp"/musl-dev_*.deb Version >"$muslroot/.version"
    rm -rf "$tmp"
fi

cc=$triplet-gcc
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
$cc -O2 -o "$out/probe-glibc" scripts/c-library-probe.c
# musl's own start files and library, linked statically: nothing of glibc.
m=$muslroot/usr/lib/$musl
$cc -O2 -static -nostdinc -isystem "$muslroot/usr/include/$musl" -isystem "$($cc -print-file-name=include)" \
    -nostdlib -o "$out/probe-musl" "$m/crt1.o" "$m/crti.o" "$($cc -print-file-name=crtbeginT.o)" \
    scripts/c-library-probe.c "$m/libc.a" "$($cc -print-libgcc-file-name)" "$m/libc.a" \
    "$($cc -print-file-name=crtend.o)" "$m/crtn.o"

run() { scripts/without-clock-right "${qemu[@]}" -L "$sysroot" "$@"; }
run "$out/probe-glibc" >"$out/glibc.txt"
run "$out/probe-musl" >"$out/musl.txt"
echo "$arch on ${qemu[*]}: glibc $(grep '^libc6 ' "$sysroot/.packages" | cut -d' ' -f2), musl $(cat "$muslroot/.version")"
diff --unified=0 --label glibc --label musl "$out/glibc.txt" "$out/musl.txt" || true
