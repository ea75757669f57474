#!/usr/bin/env bash
# Runs the test container's scripts on the sheet-form control many times, in
# parallel, each run with a time limit, to bring out hangs and output that
# differs between runs. Not part of the test run.
#
#   scripts/stress_container.sh [RUNS] [JOBS] [SECONDS]
#
# RUNS runs of each script (default 200), JOBS at a time (default 6), each
# stopped after SECONDS (default 60). Needs a build (build/bin/VeltControlHost,
# build/lib/tavra.so; BUILD_DIR overrides the folder). A run that does not end
# in time is stopped with SIGABRT and its core's thread stacks are written to
# <run folder>/stacks.txt. Every run's output must equal the first run's.
# Exit status 0 when every run ended in time with exit code 0 and the same output.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
RUNS=${1:-200}
JOBS=${2:-6}
LIMIT=${3:-60}
HOST=$BUILD/bin/VeltControlHost
LIB=$BUILD/lib/tavra.so
DATA=$ROOT/tests/data/tavra
for f in "$HOST" "$LIB"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build build --target VeltControlHost tavra)" >&2; exit 2; }
done

WORK=$BUILD/stress
rm -rf "$WORK"
mkdir -p "$WORK/registry" "$WORK/scripts"
export VELT_REGISTRY_DIR=$WORK/registry QT_QPA_PLATFORM=offscreen

# The bands template: a chain of focus moves, each followed by the focus's identifier.
{
  echo "call Load \"$DATA/bands.txt\" 100"
  echo 'call SetState 1 ""'
  for code in 57 50 50 60 52 55 53 54 56 57 63 50 58 60 57; do
    echo "call FocusMove $code"
    echo 'get FocusId'
  done
  echo 'call FocusMove 300'
  echo 'call GetErr'
} > "$WORK/scripts/bands.txt"

# The sample template: focus moves, an edit, the export of all sheets and printing.
{
  echo "call Load \"$DATA/sample.txt\" 100"
  echo 'call SetState 1 ""'
  echo 'call FocusMove 57'
  echo 'get FocusId'
  echo 'call FocusMove 50'
  echo 'get FocusId'
  echo 'put FocusText "12 345"'
  echo 'get FocusText'
  echo 'call BeginExport2Xls "sample.xls" "VeltControlHost" "Оператор" 1 0'
  echo 'call ExportLv2Xls 1 "Справка"'
  for _ in $(seq 17); do echo 'call SaveXls'; done
  echo 'call EndExport2Xls'
  echo 'call SetState 0 ""'
  echo 'call PrintBegin 1'
  echo 'call LvPrintBegin'
  echo 'call LvPrint'
  echo 'call LvPrintEnd'
  echo 'call EndDoc'
  echo 'call PrintEnd 0'
} > "$WORK/scripts/sample.txt"

"$HOST" --register "$LIB" > "$WORK/register.txt" 2>&1 || { cat "$WORK/register.txt" >&2; exit 3; }

# One run: its own folder (TMP, output files); a run past the limit is aborted
# and its stacks are taken from the core.
run_one() {
  local script=$1 n=$2
  local dir=$WORK/runs/$script.$n
  mkdir -p "$dir/tmp"
  cd "$dir" || return 1
  ulimit -c unlimited
  local start=$SECONDS code
  TMP=$dir/tmp timeout -s ABRT -k 20 "$LIMIT" \
    "$HOST" --offscreen --script "$WORK/scripts/$script.txt" TAVRA.TavraCtrl.1 > out.txt 2> err.txt
  code=$?
  echo "$code $((SECONDS - start))" > status.txt
  if [ "$code" -ne 0 ]; then
    local core
    core=$(ls -t core* 2> /dev/null | head -1)
    if [ -n "$core" ]; then
      gdb -batch -q -ex 'thread apply all bt' "$HOST" "$core" > stacks.txt 2>&1
      rm -f "$core"
    fi
  fi
  rm -rf "$dir/tmp"
}
export -f run_one
export WORK HOST LIMIT

failed=0
for script in bands sample; do
  # The first run alone gives the output every other run must repeat.
  run_one "$script" 0
  ref=$WORK/runs/$script.0
  read -r code _ < "$ref/status.txt"
  if [ "$code" -ne 0 ]; then
    echo "$script: the first run failed (exit $code):" >&2
    cat "$ref/err.txt" >&2
    failed=1
    continue
  fi
  seq 1 "$RUNS" | xargs -P "$JOBS" -I{} bash -c "run_one $script {}"
  hung=0 bad=0 differ=0 longest=0
  for n in $(seq 1 "$RUNS"); do
    dir=$WORK/runs/$script.$n
    read -r code took < "$dir/status.txt"
    [ "$took" -gt "$longest" ] && longest=$took
    if [ "$code" -eq 124 ] || [ "$code" -eq 134 ] || [ "$code" -eq 137 ]; then
      hung=$((hung + 1))
      echo "$script run $n: no end after ${LIMIT} s (exit $code); stacks in $dir/stacks.txt" >&2
    elif [ "$code" -ne 0 ]; then
      bad=$((bad + 1))
      echo "$script run $n: exit $code: $(head -c 400 "$dir/err.txt")" >&2
    elif ! cmp -s "$ref/out.txt" "$dir/out.txt"; then
      differ=$((differ + 1))
      echo "$script run $n: output differs from the first run:" >&2
      diff "$ref/out.txt" "$dir/out.txt" | head -10 >&2
    fi
  done
  echo "$script: $RUNS runs, $JOBS at a time: $hung hung, $bad failed, $differ with other output; longest ${longest} s"
  [ $((hung + bad + differ)) -eq 0 ] || failed=1
done
exit $failed
