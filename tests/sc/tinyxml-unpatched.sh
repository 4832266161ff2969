#!/bin/sh
# SPDX-License-Identifier: MIT
# Shows that the loader's tests of TinyXML's two published faults
# (sc_tinyxml_faults_test: CVE-2021-42260, CVE-2023-34194) catch a TinyXML
# without their fixes: builds Debian's own TinyXML source package in a scratch
# folder with every Debian patch but those two, as debian/rules builds the
# shared library, and runs the tests of a host build tree against it (each
# must fail) and against the installed library (each must pass).
#
#   tests/sc/tinyxml-unpatched.sh build/default
#
# Needs apt-get source to find tinyxml (a deb-src line for Debian's archive),
# dpkg-dev and g++. Takes a few seconds; nothing is left behind.
set -eu

if [ $# -ne 1 ] || [ ! -d "$1/tests/sc" ]; then
    echo "usage: $0 HOST_BUILD_TREE   (e.g. build/default, built)" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "$1" && pwd)
test_binary=$tree/tests/sc/sc_tinyxml_faults_test
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tinyxml-unpatched.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
FIXES="CVE-2021-42260 CVE-2023-34194"

cd "$scratch"
apt-get source --download-only tinyxml >/dev/null 2>&1 || {
    echo "$0: apt-get source tinyxml failed: is there a deb-src line for Debian's archive?" >&2
    exit 1
}
# apt-get has checked the files against the archive's signed index.
dpkg-source --no-check --skip-patches -x tinyxml_*.dsc source >/dev/null
cd source
for fix in $FIXES; do
    grep -q "^$fix" debian/patches/series || {
        echo "$0: no patch $fix in Debian's series: the package has changed" >&2
        exit 1
    }
done
grep -v -e '^#' -e '^[[:space:]]*$' debian/patches/series | while read -r patch _; do
    case " $FIXES " in *" ${patch%.patch} "*) continue ;; esac
    patch -s -p1 <"debian/patches/$patch"
done
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
# shellcheck disable=SC2046 # the build flags are words
g++ $(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -DTIXML_USE_STL -fPIC \
    -shared -Wl,-soname,"libtinyxml.so.$upstream" $(dpkg-buildflags --get LDFLAGS) \
    -o "libtinyxml.so.$upstream" tinyxml.cpp tinyxmlparser.cpp tinyxmlerror.cpp
echo "built Debian's tinyxml $version without $FIXES"

LD_LIBRARY_PATH=$scratch/source ldd "$test_binary" | grep -q "$scratch/source/libtinyxml" || {
    echo "$0: the test does not pick the unpatched library up" >&2
    exit 1
}

# Every case must fail on the unpatched library, and pass on the installed one.
cd "$tree"
status=0
if LD_LIBRARY_PATH=$scratch/source "$here/scripts/without-clock-right" \
    ctest -j 4 -R 'TinyXmlFaults' --output-on-failure >"$scratch/unpatched.log" 2>&1; then
    echo "FAIL: the tests pass on the unpatched library" >&2
    status=1
fi
passed=$(grep -c ' Passed ' "$scratch/unpatched.log" || true)
failed=$(grep -c -e '\*\*\*Failed' -e '\*\*\*Exception' "$scratch/unpatched.log" || true)
# Each case, and how its load ended.
awk '/Which is:/ { sub(/^ *Which is: /, ""); why = $0 }
     /^\[  FAILED  \].*, where/ { sub(/^\[  FAILED  \] /, ""); sub(/, where.*/, ""); if (!seen[$0]++) print $0 ": " why }' \
    "$scratch/unpatched.log"
echo "unpatched: $failed failed, $passed passed"
if [ "$passed" -ne 0 ] || [ "$failed" -eq 0 ]; then
    status=1
fi
if ! "$here/scripts/without-clock-right" ctest -j 4 -R 'TinyXmlFaults' >"$scratch/installed.log" 2>&1; then
    cat "$scratch/installed.log" >&2
    echo "FAIL: the tests fail on the installed library" >&2
    status=1
fi
echo "installed: $(grep 'tests passed' "$scratch/installed.log")"
exit $status
