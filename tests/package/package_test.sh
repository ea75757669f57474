#!/usr/bin/env bash
# package_test.sh <build folder> <source folder> <console checker of the build tree>
# Makes the .deb, unpacks it with dpkg-deb -x into a temporary folder and checks
# the unpacked tree: every binary finds every library (ours from the unpacked
# tree, never from the build tree), the applet's registry entry and the desktop
# entry lead to installed files, lintian finds no error, and the unpacked
# console checker gives the build tree's result codes over the bundled sample.
set -uo pipefail
build=$1 src=$2 built_checker=$3
tmp_root=${VELT_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$tmp_root"
work=$(mktemp -d "$tmp_root/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"; fail "cpack -G DEB"; finish
fi
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no .deb made"; finish; }
ok "cpack made $(basename "$deb")"
root="$work/root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; finish; }

# What the package must hold.
for f in usr/bin/VeltZQSignCheck usr/bin/VeltZQSignCheckWizard usr/bin/VeltZQSettings \
         usr/bin/VeltZQAppletHost usr/lib/veltzq/libplatform_win.so usr/lib/veltzq/tavra.so \
         usr/lib/veltzq/TavraTabs.so usr/lib/veltzq/kvelwnd.so usr/lib/veltzq/KvelWnd.so \
         usr/lib/veltzq/libkvelctl.so usr/lib/veltzq/libVeltZQSettingsCPL.so \
         usr/share/applications/VeltZQSettings.desktop usr/share/doc/veltzq/copyright \
         usr/share/doc/veltzq/changelog.gz etc/velt/HKLM.reg; do
    [ -e "$root/$f" ] && ok "holds /$f" || fail "missing /$f"
done

# Every ELF file finds every library, and ours from the unpacked tree.
elves=0
while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    elves=$((elves + 1))
    out=$(ldd "$f" 2>&1)
    if grep -q "not found" <<<"$out"; then
        fail "ldd $f: $(grep 'not found' <<<"$out" | tr '\n' ' ')"
    elif grep -qE "=> ($build/lib|$build/bin)/" <<<"$out"; then
        fail "ldd $f resolves into the build tree: $(grep -E "=> ($build/lib|$build/bin)/" <<<"$out" | head -n 1)"
    elif file_rpath=$(readelf -d "$f" | grep -E 'RPATH|RUNPATH'); grep -q "$src\|$build" <<<"$file_rpath"; then
        fail "$f keeps an absolute search path: $file_rpath"
    fi
    if readelf -S "$f" | grep -q '\.debug_info'; then fail "$f is not stripped"; fi
done < <(find "$root/usr" -type f -print0)
[ "$elves" -ge 15 ] && ok "$elves binaries resolve every library from the unpacked tree" || fail "only $elves binaries found"

# The applet starts <install folder>/EXE/VeltZQSettings; the desktop entry runs the host.
folder=$(sed -n 's/^path=//p' "$root/etc/velt/HKLM.reg")
[ "$folder" = /usr/lib/veltzq ] && ok "registry install folder $folder" || fail "registry install folder [$folder]"
[ -x "$root$folder/EXE/VeltZQSettings" ] && ok "EXE/VeltZQSettings leads to the program" || fail "EXE/VeltZQSettings does not lead to the program"
grep -qx 'Exec=/usr/bin/VeltZQAppletHost' "$root/usr/share/applications/VeltZQSettings.desktop" \
    && ok "desktop entry runs /usr/bin/VeltZQAppletHost" || fail "desktop entry Exec"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/VeltZQSettings.desktop" && ok "desktop entry valid" || fail "desktop-file-validate"
fi

if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
    if grep -q '^E:' "$work/lintian.log"; then fail "lintian errors:"; grep '^E:' "$work/lintian.log"; else ok "lintian: no error"; fi
fi

# The unpacked console checker over the sample, against the build tree's.
bash "$src/scripts/make_sample.sh" "$work/sample" >"$work/sample.log" 2>&1 || { cat "$work/sample.log"; fail "make_sample.sh"; finish; }
export XDG_DATA_HOME="$work/sample/data" VELT_REGISTRY_DIR="$work/registry"
mkdir -p "$VELT_REGISTRY_DIR"
for entry in "$work/sample/documents"/*; do
    target=$entry
    zip=$(find "$entry" -maxdepth 1 -name '*.zip' | head -n 1)
    [ -n "$zip" ] && target=$zip
    "$root/usr/bin/VeltZQSignCheck" /s:1 "/f:$target" >/dev/null 2>&1; unpacked=$?
    "$built_checker" /s:1 "/f:$target" >/dev/null 2>&1; built=$?
    name=$(basename "$entry")
    case $name in 0[123]_authentic_*) want=101 ;; *) want=$built ;; esac
    if [ "$unpacked" -eq "$want" ] && [ "$unpacked" -eq "$built" ]; then ok "$name: $unpacked"
    else fail "$name: unpacked $unpacked, build tree $built, expected $want"; fi
done
finish
