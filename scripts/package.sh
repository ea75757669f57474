#!/usr/bin/env bash
# Makes the Debian packages into build/packages/ (see "Install" in the README):
# builds exactly what the packages install (not the test suites) in a folder
# of its own, build/package/, then runs cpack. Works from a fresh clone and
# after scripts/main.sh. File times inside the packages are the commit's time
# (SOURCE_DATE_EPOCH), so two builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    # Outside a git checkout: the time of the change log's top entry.
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -l packaging/changelog -STimestamp)
fi
export SOURCE_DATE_EPOCH
# Every object is compiled here, none taken from a compiler cache: a cache
# that hands the compiler relative paths may return the object of the same
# source compiled for another target, whose debug information names that
# target's folder, and the binaries' build ids change with it.
export CCACHE_DISABLE=1
tree=build/package
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" --target velt_installed -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
out=$(pwd)/build/packages
rm -rf "$out"
cpack --config "$tree/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || { cat "$out.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
echo "Packages in $out:"
for deb in "$out"/*.deb; do
    echo "   $(basename "$deb")"
done
echo "Install them with: apt-get install $out/*.deb"
