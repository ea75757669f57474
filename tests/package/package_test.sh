#!/usr/bin/env bash
# package_test.sh <source folder>
# The README's road from a fresh clone to the Debian packages, and the packages
# as a user meets them, without installing anything on this machine:
#  - clone the source folder's commit; scripts/main.sh passes, and fails when a
#    sample package gives another result code than expected;
#  - scripts/package.sh after main.sh (that two clones make the same bytes is
#    tests/package/reproducible.sh's check, run by hand: a second build of
#    every installed program would double this test's time);
#  - every package unpacked with dpkg-deb -x into one scratch root, where: the
#    files lie where the README says and no two packages share a file; each
#    ProgID creates its control with no registration, loaded from the scratch
#    root; a key of the machine hive hides the packaged one and --unregister
#    leaves the package data alone; the console checker gives the build tree's
#    codes over the sample and its package pulls in neither Qt, nor the print
#    client, nor fonts; every binary finds its libraries in the root, passes
#    hardening-check and holds no build path; lintian --pedantic reports no
#    error or warning, and every information tag it reports is explained in
#    the README;
#  - the single package of 1.0.0.0 upgrades to the new packages in a scratch
#    dpkg database: no question, the administrator's registry file kept, and
#    purging leaves nothing behind.
# main.sh builds with ccache when it is there (CMAKE_<LANG>_COMPILER_LAUNCHER
# from the environment); package.sh compiles everything itself.
set -uo pipefail
src=$(cd "$1" && pwd)
tmp_root=${VELT_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$tmp_root"
work=$(mktemp -d "$tmp_root/package.XXXXXX")
[ -n "${VELT_KEEP_PACKAGE_TEST:-}" ] || trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }
step() { echo; echo "== $*"; }
export LC_ALL=C.UTF-8

commit=$(git -C "$src" rev-parse HEAD) || { fail "$src is not a git checkout"; finish; }
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "note: $src has uncommitted changes; the test builds its commit $commit"
fi
clone() {  # clone <folder>: a fresh clone of the commit
    git clone -q "$src" "$1" && git -C "$1" checkout -q --detach "$commit"
}
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# --- the main job and the package command in a fresh clone -------------------
step "fresh clone A: scripts/main.sh, then scripts/package.sh"
a="$work/a/veltzq"
clone "$a" || { fail "git clone"; finish; }
(cd "$a" && bash scripts/main.sh) >"$work/main.log" 2>&1
status=$?
last=$(tail -n 1 "$work/main.log")
if [ "$status" -eq 0 ] && [[ $last == "main.sh: all "*" sample packages gave their expected result codes"* ]]; then
    ok "main.sh: $last"
else
    tail -n 40 "$work/main.log"; fail "main.sh ended with $status: $last"; finish
fi

# One sample package made to give another code: main.sh must fail and say which.
main_doc=01_authentic_declaration/NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml
printf '\nprintf "x" >> "$docs/%s"\n' "$main_doc" >>"$a/scripts/make_sample.sh"
(cd "$a" && bash scripts/main.sh) >"$work/main_broken.log" 2>&1
status=$?
git -C "$a" checkout -q -- scripts/make_sample.sh
if [ "$status" -ne 0 ] && grep -q "MISMATCH: 01_authentic_declaration: result code 204, expected 101" "$work/main_broken.log" &&
   ! grep -q "gave their expected result codes" "$work/main_broken.log"; then
    ok "main.sh fails ($status) when a sample gives another code: $(grep -m1 'MISMATCH: 01_authentic_declaration: result code 204' "$work/main_broken.log" | sed 's/^ *//')"
else
    tail -n 20 "$work/main_broken.log"; fail "main.sh over a changed sample ended with $status"
fi

(cd "$a" && bash scripts/package.sh) >"$work/package_a.log" 2>&1 ||
    { tail -n 40 "$work/package_a.log"; fail "package.sh after main.sh"; finish; }
debs=("$a"/build/packages/*.deb)
names=$(for d in "${debs[@]}"; do basename "$d"; done | tr '\n' ' ')
[ "${#debs[@]}" -eq 6 ] && ok "package.sh made ${#debs[@]} packages: $names" || { fail "package.sh made: $names"; finish; }
version=$(dpkg-deb -f "${debs[0]}" Version)

# --- the packages' contents and relations -------------------------------------
step "contents, relations and files of the packages"
root="$work/root"
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $(basename "$deb")"
done
control() { dpkg-deb -f "$a/build/packages/$1_${version}_$2.deb" "$3"; }
arch=$(dpkg-deb -f "$a/build/packages/veltzq-console_${version}_"*.deb Architecture)
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/veltzq
declare -A holds=(
    [veltzq-console]="usr/bin/VeltZQSignCheck usr/share/man/man1/VeltZQSignCheck.1.gz"
    [veltzq-desktop]="usr/bin/VeltZQSignCheckWizard usr/bin/VeltZQSettings usr/bin/VeltZQAppletHost $libdir/libVeltZQSettingsCPL.so usr/lib/veltzq/EXE etc/velt/HKLM.reg usr/share/applications/VeltZQSettings.desktop usr/share/icons/hicolor/48x48/apps/VeltZQSettings.png usr/share/man/man1/VeltZQSignCheckWizard.1.gz usr/share/man/man1/VeltZQSettings.1.gz usr/share/man/man1/VeltZQAppletHost.1.gz"
    [veltzq-controls]="usr/bin/VeltControlHost $libdir/tavra.so $libdir/TavraTabs.so $libdir/kvelwnd.so $libdir/KvelWnd.so $libdir/libkvelctl.so $libdir/libkvelmenu.so $libdir/libkvelcnxtmenu.so $libdir/registry/veltzq-controls.reg usr/share/man/man1/VeltControlHost.1.gz"
    [veltzq-libs]="$libdir/libplatform_base.so $libdir/libplatform_text.so $libdir/libplatform_win.so"
    [veltzq-window-libs]="$libdir/libplatform_gdi.so $libdir/libplatform_ui.so $libdir/libplatform_wnd.so"
    [veltzq]=""
)
for package in "${!holds[@]}"; do
    a_arch=$arch
    [ "$package" = veltzq ] && a_arch=all
    deb="$a/build/packages/${package}_${version}_${a_arch}.deb"
    [ -f "$deb" ] || { fail "no package $package (${package}_${version}_${a_arch}.deb)"; continue; }
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./##')
    for f in ${holds[$package]} usr/share/doc/$package/copyright usr/share/doc/$package/changelog.Debian.gz; do
        grep -qx "$f" <<<"$listing" || fail "$package lacks /$f"
    done
    top=$(zcat "$root/usr/share/doc/$package/changelog.Debian.gz" | head -n 1)
    [[ $top == "veltzq ($version) "* ]] || fail "$package: the change log's top entry is not $version: $top"
done
ok "each package holds its files, a copyright and a change log whose top entry is $version"
# No file belongs to two packages.
for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}'; done | sort | uniq -d >"$work/shared_files"
[ -s "$work/shared_files" ] && fail "files in two packages: $(tr '\n' ' ' <"$work/shared_files")" ||
    ok "no file is in two packages"
[ "$(readlink "$root/usr/lib/veltzq/EXE")" = ../../bin ] && [ -x "$root/usr/lib/veltzq/EXE/VeltZQSettings" ] &&
    grep -qx 'path=/usr/lib/veltzq' "$root/etc/velt/HKLM.reg" &&
    ok "the registry's install folder /usr/lib/veltzq leads through EXE to VeltZQSettings" ||
    fail "install folder: $(cat "$root/etc/velt/HKLM.reg")"
dpkg-deb --ctrl-tarfile "$a/build/packages/veltzq-desktop_${version}_${arch}.deb" | tar -xO ./conffiles | grep -qx /etc/velt/HKLM.reg &&
    ok "/etc/velt/HKLM.reg is a configuration file of veltzq-desktop" || fail "veltzq-desktop conffiles"
grep -qx 'Exec=/usr/bin/VeltZQAppletHost' "$root/usr/share/applications/VeltZQSettings.desktop" &&
    desktop-file-validate "$root/usr/share/applications/VeltZQSettings.desktop" &&
    ok "desktop entry runs /usr/bin/VeltZQAppletHost and is valid" || fail "desktop entry"
# Relations: each new package takes over from the single package; the console
# needs no window, print or font package; those with windows need the
# toolkit's translations.
for package in veltzq-console veltzq-desktop veltzq-controls veltzq-libs veltzq-window-libs; do
    for field in Replaces Breaks; do
        [ "$(control $package "$arch" $field)" = "veltzq (<< $version)" ] || fail "$package $field: $(control $package "$arch" $field)"
    done
done
depends_console="$(control veltzq-console "$arch" Depends), $(control veltzq-libs "$arch" Depends)"
if grep -qiE 'qt|cups|font|x11|xdg|gl' <<<"$depends_console"; then
    fail "the console package pulls in the desktop: $depends_console"
else
    ok "console package and its libraries depend on: $depends_console"
fi
grep -q 'libengine-gost-openssl' <<<"$depends_console" || fail "the console package does not depend on the GOST engine"
for package in veltzq-desktop veltzq-controls; do
    grep -q 'qt6-translations-l10n' <<<"$(control $package "$arch" Depends)" || fail "$package does not depend on qt6-translations-l10n"
done
transitional=$(dpkg-deb -f "$a/build/packages/veltzq_${version}_all.deb" Depends)
for package in veltzq-console veltzq-desktop veltzq-controls; do
    grep -q "$package (= $version)" <<<"$transitional" || fail "veltzq does not depend on $package (= $version): $transitional"
done
ok "every package replaces and breaks veltzq (<< $version); veltzq depends on the three: $transitional"

# --- binaries ------------------------------------------------------------------
step "binaries: libraries, hardening, build paths"
elves=()
while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] && elves+=("$f")
done < <(find "$root/usr" -type f -print0)
bad=0
for f in "${elves[@]}"; do
    out=$(ldd "$f" 2>&1)
    if grep -q "not found" <<<"$out"; then
        fail "ldd $f: $(grep 'not found' <<<"$out" | tr '\n' ' ')"; bad=1
    elif grep -E "=> /" <<<"$out" | grep -E "libplatform|tavra|kvel|TavraTabs|KvelWnd" | grep -vqF "$root/"; then
        fail "$f takes a project library from outside the unpacked root"; bad=1
    fi
    if readelf -d "$f" | grep -E 'RPATH|RUNPATH' | grep -qv '\$ORIGIN'; then
        fail "$f keeps an absolute search path: $(readelf -d "$f" | grep -E 'RPATH|RUNPATH')"; bad=1
    fi
    readelf -S "$f" | grep -q '\.debug_info' && { fail "$f is not stripped"; bad=1; }
done
[ "${#elves[@]}" -ge 19 ] && [ "$bad" -eq 0 ] && ok "${#elves[@]} binaries find every library in the unpacked root" ||
    fail "${#elves[@]} binaries, $bad faults"

# hardening-check on every binary. Control-flow protection is not asked for:
# Debian 12's dpkg-buildflags does not enable it, and the C library's start
# files carry no IBT/SHSTK marking, so no program of Debian 12 has it. A
# fortify "no" only where every C library call that has a checked variant
# (memcpy, memset, ...) writes into a buffer whose size the compiler cannot
# know, so _FORTIFY_SOURCE=2 turns none into a checked call (the README lists
# these binaries).
declare -A unfortified=(
    [libplatform_base.so]="copies only into std::string buffers"
    [libplatform_gdi.so]="copies only into buffers sized at run time (strings, vectors, Qt images)"
    [libplatform_wnd.so]="copies only into buffers sized at run time (strings, vectors)"
    [libkvelctl.so]="copies only into buffers sized at run time (strings, vectors, Qt images)"
    [libkvelmenu.so]="copies only into buffers sized at run time (strings, Qt containers)"
    [libkvelcnxtmenu.so]="copies only into buffers sized at run time (strings, Qt containers)"
)
hardened=0
for f in "${elves[@]}"; do
    name=$(basename "$f")
    report=$(hardening-check --nocfprotection "$f" 2>&1)
    if [ $? -eq 0 ]; then
        hardened=$((hardened + 1))
        continue
    fi
    failing=$(grep -E '^ [A-Z].*: (no|unknown)' <<<"$report" | grep -v 'Stack clash protection: unknown' | grep -v '(ignored)')
    if [ -n "${unfortified[$name]:-}" ] && [ "$(grep -c . <<<"$failing")" -eq 1 ] &&
       grep -q '^ Fortify Source functions' <<<"$failing"; then
        hardened=$((hardened + 1))
        echo "   $name:$(sed 's/^ Fortify Source functions//' <<<"$failing") (${unfortified[$name]})"
    else
        fail "hardening-check $name:$(tr '\n' ';' <<<"$failing")"
    fi
done
[ "$hardened" -eq "${#elves[@]}" ] &&
    ok "hardening-check passes on all $hardened binaries: PIE, stack protector, fortify, RELRO, BIND_NOW (fortify exceptions above)"
for name in "${!unfortified[@]}"; do
    grep -qF "$name" "$src/README.md" || fail "the README does not list $name's fortify exception"
done

leaks=$(grep -rlaF -e "$a" -e "$src" -e "$work" "$root" 2>/dev/null)
[ -z "$leaks" ] && ok "no file of the packages holds a build or source path" || fail "build paths in: $leaks"

# --- the controls, registered by the package -----------------------------------
step "controls: created by ProgID with no registration, from the unpacked root"
export VELT_REGISTRY_DIR="$work/registry" QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
mkdir -p "$VELT_REGISTRY_DIR"
host="$root/usr/bin/VeltControlHost"
for progid in TAVRA.TavraCtrl.1 TAVRATABS.TavraTabsCtrl.1 KVELWND.KvelwndCtrl.1 KvelWnd.KvelWndControl; do
    out=$(LD_DEBUG=files "$host" --offscreen "$progid" 2>"$work/ld.log")
    status=$?
    loaded=$(grep -oE 'file=[^ ]+ \[0\];  dynamically loaded' "$work/ld.log" | sed 's/file=//;s/ .*//' |
             grep -E '/(tavra|TavraTabs|kvelwnd|KvelWnd)\.so$' | head -n 1)
    if [ "$status" -eq 0 ] && grep -q "^created $progid " <<<"$out" && [[ $loaded == "$root/$libdir/"* ]]; then
        ok "$progid created, loaded from ${loaded#"$root"/} of the scratch root"
    else
        fail "$progid: status $status, loaded [$loaded]: $out $(tail -n 3 "$work/ld.log")"
    fi
done
[ ! -e "$VELT_REGISTRY_DIR/HKLM.reg" ] && ok "creating them wrote no machine hive" || fail "a machine hive appeared"
data="$root/$libdir/registry/veltzq-controls.reg"
cp "$data" "$work/data.before"
# A key of the machine hive hides the package's: a class registered to a
# library that is not there cannot be created.
printf '[Software\\Classes\\CLSID\\{5DA1FD6D-105F-495E-8F99-5B881F962A85}\\InprocServer32]\r\n@=/nonexistent/tavra.so\r\nThreadingModel=Apartment\r\n' \
    >"$VELT_REGISTRY_DIR/HKLM.reg"
out=$("$host" --offscreen TAVRA.TavraCtrl.1 2>&1)
[ $? -eq 3 ] && grep -q "library cannot be loaded" <<<"$out" && ok "a machine hive key hides the package's key" ||
    fail "machine hive override: $out"
rm -f "$VELT_REGISTRY_DIR/HKLM.reg"
# Registering writes the machine hive; unregistering takes it away again and
# leaves the package data as it was.
"$host" --offscreen --register "$root/$libdir/tavra.so" >/dev/null 2>&1 &&
    grep -q "tavra.so" "$VELT_REGISTRY_DIR/HKLM.reg" || fail "--register into the machine hive"
"$host" --offscreen --unregister "$root/$libdir/tavra.so" >/dev/null 2>&1 || fail "--unregister after --register"
out=$("$host" --offscreen --unregister "$root/$libdir/tavra.so" 2>&1)
[ $? -eq 3 ] && grep -q "0x80040200" <<<"$out" || fail "a second --unregister: $out"
cmp -s "$data" "$work/data.before" && ! grep -q '{5DA1FD6D' "$VELT_REGISTRY_DIR/HKLM.reg" &&
    "$host" --offscreen -e 'get FocusId' TAVRA.TavraCtrl.1 >/dev/null 2>&1 &&
    ok "--register and --unregister change the machine hive only; the package's registration stays and answers" ||
    fail "--unregister touched the package data or left keys"
out=$("$host" --offscreen --size 300x200 -e 'key Ctrl' -e 'key Shift+Ctrl' KVELWND.KvelwndCtrl.1 2>&1)
grep -q 'event OnKeyDown(17, 2, 0)' <<<"$out" && grep -q 'event OnKeyDown(17, 3, 0)' <<<"$out" &&
    ok "the installed container sends a modifier key alone: key Ctrl" || fail "key Ctrl: $out"

# --- the console package over the sample -----------------------------------------
step "console checker of the package over the sample"
console_elves=("$root/usr/bin/VeltZQSignCheck")
for lib in $(dpkg-deb -c "$a/build/packages/veltzq-libs_${version}_${arch}.deb" | awk '{print $6}' | grep '\.so$'); do
    console_elves+=("$root/${lib#./}")
done
qt=$(for f in "${console_elves[@]}"; do ldd "$f"; done | grep -E 'libQt|libX11|libxcb|libGL|libEGL|libcups|libfontconfig|libfreetype' | sort -u)
[ -z "$qt" ] && ok "ldd of the console checker and its libraries: no Qt, X, GL, CUPS or font library" ||
    fail "the console checker loads: $qt"
export XDG_DATA_HOME="$work/sample/data"
bash "$a/scripts/make_sample.sh" "$work/sample" >"$work/sample.log" 2>&1 || { cat "$work/sample.log"; fail "make_sample.sh"; }
for entry in "$work/sample/documents"/*; do
    target=$entry
    zip=$(find "$entry" -maxdepth 1 -name '*.zip' | head -n 1)
    [ -n "$zip" ] && target=$zip
    "$root/usr/bin/VeltZQSignCheck" /s:1 "/f:$target" >/dev/null 2>&1; unpacked=$?
    "$a/build/bin/VeltZQSignCheck" /s:1 "/f:$target" >/dev/null 2>&1; built=$?
    [ "$unpacked" -eq "$built" ] && ok "$(basename "$entry"): $unpacked, as the build tree's" ||
        fail "$(basename "$entry"): unpacked $unpacked, build tree $built"
done

# --- lintian --------------------------------------------------------------------
step "lintian --pedantic"
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1
if grep -qE '^[EWPX]: ' "$work/lintian.log"; then
    fail "lintian errors, warnings, pedantic or experimental tags:"; grep -E '^[EWPX]: ' "$work/lintian.log"
else
    ok "lintian --pedantic: no error, warning, pedantic or experimental tag"
fi
for tag in $(grep -E '^I: ' "$work/lintian.log" | awk '{print $3}' | sort -u); do
    grep -qF "\`$tag\`" "$src/README.md" && ok "lintian information tag $tag is explained in the README" ||
        fail "lintian tag $tag is not explained in the README: $(grep -m1 " $tag" "$work/lintian.log")"
done

# --- upgrading from the single package --------------------------------------------
step "upgrade from the single package veltzq 1.0.0.0 in a scratch dpkg database"
old="$work/old/pkg"
mkdir -p "$old/DEBIAN" "$old/usr/bin" "$old/usr/lib/veltzq" "$old/etc/velt" "$old/usr/share/doc/veltzq" \
         "$old/usr/share/applications"
for p in VeltZQSignCheck VeltZQSignCheckWizard VeltZQSettings VeltZQAppletHost VeltControlHost; do
    printf 'old\n' >"$old/usr/bin/$p"
done
for l in libplatform_base libplatform_text libplatform_win libplatform_gdi libplatform_ui libplatform_wnd \
         tavra TavraTabs kvelwnd KvelWnd libkvelctl libkvelmenu libkvelcnxtmenu libVeltZQSettingsCPL; do
    printf 'old\n' >"$old/usr/lib/veltzq/$l.so"
done
ln -s ../../bin "$old/usr/lib/veltzq/EXE"
printf '[Software\\Lomax]\npath=/usr/lib/veltzq\n' >"$old/etc/velt/HKLM.reg"
printf 'old\n' >"$old/usr/share/doc/veltzq/README.md"
cp "$root/usr/share/applications/VeltZQSettings.desktop" "$old/usr/share/applications/"
echo /etc/velt/HKLM.reg >"$old/DEBIAN/conffiles"
printf 'Package: veltzq\nVersion: 1.0.0.0\nArchitecture: %s\nMaintainer: Velt developers <dev@velt.example.org>\nDescription: signature checker for electronic tax documents\n the single package\n' \
    "$arch" >"$old/DEBIAN/control"
dpkg-deb --root-owner-group -b "$old" "$work/old/veltzq_1.0.0.0_$arch.deb" >/dev/null || fail "old package"
# The scratch database knows this machine's packages (their records, no
# files), so the new packages' dependencies are checked for real; maintainer
# scripts run outside a chroot, with DPKG_ROOT set to the scratch root.
db="$work/dpkgroot"
mkdir -p "$db/var/lib/dpkg/info" "$db/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$db/var/lib/dpkg/status"
touch "$db/var/lib/dpkg/available"
dpkg-query -W -f='${binary:Package}\n' | while read -r p; do : >"$db/var/lib/dpkg/info/$p.list"; done
dpkg_root() { dpkg --root="$db" --force-not-root --force-script-chrootless "$@" </dev/null; }
dpkg_root -i "$work/old/veltzq_1.0.0.0_$arch.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "installing the old package"; }
# The administrator's own registration in the machine hive.
printf '[Software\\Classes\\CLSID\\{0}\\InprocServer32]\n@=/opt/own/own.so\n' >>"$db/etc/velt/HKLM.reg"
cp "$db/etc/velt/HKLM.reg" "$work/hive.before"
# apt unpacks the upgrade of the installed package first: the transitional
# veltzq, before the desktop package takes the configuration file over.
upgrade=("$a/build/packages/veltzq_${version}_all.deb")
for deb in "${debs[@]}"; do [ "$deb" = "${upgrade[0]}" ] || upgrade+=("$deb"); done
dpkg_root --auto-deconfigure --unpack "${upgrade[@]}" >"$work/upgrade.log" 2>&1 &&
    dpkg_root --configure -a >>"$work/upgrade.log" 2>&1
status=$?
if [ "$status" -eq 0 ] && ! grep -qiE 'configuration file|conffile|dependency problems|error|warning' "$work/upgrade.log"; then
    ok "the new packages replace veltzq 1.0.0.0, their dependencies met by this machine, without a question or warning"
else
    cat "$work/upgrade.log"; fail "upgrade ended with $status"
fi
cmp -s "$db/etc/velt/HKLM.reg" "$work/hive.before" && ok "the administrator's /etc/velt/HKLM.reg is kept" ||
    fail "the registry file changed in the upgrade"
owner=$(dpkg-query --admindir="$db/var/lib/dpkg" -S /etc/velt/HKLM.reg 2>/dev/null)
[ "$owner" = "veltzq-desktop: /etc/velt/HKLM.reg" ] && ok "veltzq-desktop owns /etc/velt/HKLM.reg" || fail "owner: $owner"
states=$(dpkg-query --admindir="$db/var/lib/dpkg" -W -f='${Package} ${Version} ${db:Status-Abbrev}\n' 'veltzq*' | sort)
[ "$(grep -c ' ii $' <<<"$states")" -eq 6 ] && ok "installed: $(tr '\n' ';' <<<"$states")" || fail "dpkg state: $states"
[ ! -e "$db/usr/share/doc/veltzq/README.md" ] && [ ! -e "$db/usr/lib/veltzq/tavra.so" ] &&
    ok "files of the single package that no package ships any more are gone" || fail "old files left"
dpkg_root --purge veltzq >>"$work/upgrade.log" 2>&1
[ -f "$db/etc/velt/HKLM.reg" ] && ok "purging the transitional package keeps the registry file" || fail "purge veltzq removed HKLM.reg"
: >"$db/etc/velt/.HKLM.reg.0badf00d"
dpkg_root --purge veltzq-controls veltzq-desktop veltzq-console veltzq-window-libs veltzq-libs >>"$work/upgrade.log" 2>&1
left=$(cd "$db" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path './var/lib' -not -path './var' | sort)
[ -z "$left" ] && ok "purging every package leaves nothing behind" || fail "left after purge: $(tr '\n' ' ' <<<"$left")"

finish
