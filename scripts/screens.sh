#!/usr/bin/env bash
# Builds the tree (scripts/build.sh) and writes PNGs of every window and
# rendering into build/screens/, under the Russian locale ru_RU.UTF-8: every
# program build/bin/velt_screens_* is run with the output folder as its
# argument, so a window program adds its own pictures by adding such a program.
# BUILD_DIR (default build) chooses another build folder; it is then built with
# cmake directly.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ "$build" = build ]; then
  scripts/build.sh
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)"
fi
out="$build/screens"
mkdir -p "$out"
# The pictures show what an operator's Russian desktop shows: the toolkit's
# own dialogs and the system's error texts in Russian.
export LC_ALL=ru_RU.UTF-8
unset LANGUAGE
export QT_QPA_PLATFORM=offscreen
export VELT_TEST_DATA="$PWD/tests/data"
status=0
found=0
for program in "$build"/bin/velt_screens_*; do
  [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" "$out" || { echo "failed: $program" >&2; status=1; }
done
# The test container on the sheet-form control (registered into a registry of
# its own): the sample template with the focus and the in-place editor open,
# and its property frame opened by the properties verb.
if [ -x "$build/bin/VeltControlHost" ] && [ -f "$build/lib/tavra.so" ]; then
  echo "== VeltControlHost"
  registry="$(cd "$(mktemp -d "$build/screens_registry.XXXXXX")" && pwd)"
  VELT_REGISTRY_DIR="$registry" "$build/bin/VeltControlHost" --offscreen --register "$build/lib/tavra.so" \
    --size 560x300 TAVRA.TavraCtrl.1 -e "call Load \"$PWD/tests/data/tavra/sample.txt\" 100" -e 'call SetState 1 ""' \
    -e 'call FocusMove 57' -e 'call FocusEdit "Петров" 256 " "' -e 'type " П.П."' \
    -e "screenshot \"$out/host_tavra_sample.png\"" -e 'key Escape' -e 'verb properties' \
    -e "screenshot \"$out/host_tavra_properties.png\"" || status=1
  rm -rf "$registry"
fi
# The test container with the tab strip and the two window-host controls.
if [ -x "$build/bin/VeltControlHost" ] && [ -f "$build/lib/TavraTabs.so" ] && [ -f "$build/lib/kvelwnd.so" ] &&
   [ -f "$build/lib/KvelWnd.so" ]; then
  registry="$(cd "$(mktemp -d "$build/screens_registry.XXXXXX")" && pwd)"
  host() { VELT_REGISTRY_DIR="$registry" "$build/bin/VeltControlHost" --offscreen "$@" || status=1; }
  host --register "$build/lib/TavraTabs.so" --size 520x28 TAVRATABS.TavraTabsCtrl.1 \
    -e 'call TabsAdd 1 "a" "Раздел 1" "" "" 0 24' -e 'call TabsAdd 2 "b" "Раздел 2" "" "" 1 25' \
    -e 'call TabsAdd 3 "c" "Приложение к декларации" "" "" 0 24' -e 'call TabsAdd 4 "d" "Лист Б" "" "" 0 24' \
    -e 'click 120 10' -e "screenshot \"$out/host_tabs.png\""
  host --register "$build/lib/kvelwnd.so" --size 300x160 KVELWND.KvelwndCtrl.1 -e 'click 20 30' -e 'key A' \
    -e "screenshot \"$out/host_kvelwnd.png\""
  host --register "$build/lib/KvelWnd.so" --size 300x160 KvelWnd.KvelWndControl -e 'wheel 50 50 120' \
    -e "screenshot \"$out/host_KvelWnd.png\""
  rm -rf "$registry"
fi
if [ "$found" = 0 ]; then
  echo "no velt_screens_* programs in $build/bin" >&2
  exit 1
fi
echo "PNGs in $out"
exit $status
