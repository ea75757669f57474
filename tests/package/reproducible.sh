#!/usr/bin/env bash
# reproducible.sh <source folder>
# Two fresh clones of the source folder's commit, in folders of different
# names and depths, each make the Debian packages with scripts/package.sh; the
# packages must be the same bytes (no build path, time or order leaks into
# them). Takes two builds of every installed program, so it is run by hand
# rather than in the test suite.
set -uo pipefail
src=$(cd "${1:-.}" && pwd)
commit=$(git -C "$src" rev-parse HEAD) || { echo "$src is not a git checkout"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
[ -n "${VELT_KEEP_PACKAGE_TEST:-}" ] || trap 'rm -rf "$work"' EXIT
a="$work/a"
b="$work/b/a-longer-folder-name/veltzq-again"
failed=0
for dir in "$a" "$b"; do
    git clone -q "$src" "$dir" && git -C "$dir" checkout -q --detach "$commit" || { echo "git clone into $dir failed"; exit 1; }
    (cd "$dir" && bash scripts/package.sh) >"$dir.log" 2>&1 || { tail -n 40 "$dir.log"; echo "package.sh in $dir failed"; exit 1; }
done
names_a=$(cd "$a/build/packages" && ls -- *.deb)
names_b=$(cd "$b/build/packages" && ls -- *.deb)
if [ "$names_a" != "$names_b" ]; then
    echo "FAILED: the clones made different package sets"; failed=1
fi
for name in $names_a; do
    if cmp -s "$a/build/packages/$name" "$b/build/packages/$name"; then
        echo "ok: $name is byte-identical from both clones"
    else
        echo "FAILED: $name differs between the clones"
        dpkg-deb -R "$a/build/packages/$name" "$work/diff-a" && dpkg-deb -R "$b/build/packages/$name" "$work/diff-b"
        diff -rq "$work/diff-a" "$work/diff-b" | head -n 10
        rm -rf "$work/diff-a" "$work/diff-b"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "commit $commit: the same packages from both clones"
exit "$failed"
