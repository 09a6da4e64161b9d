#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/CMakeLists.txt, clang + libFuzzer) into build-fuzz and runs each of them for the
# given number of seconds (default 60) on a scratch copy of its seed corpus fuzz/corpus/<target>, so that the
# inputs the fuzzer adds stay out of the tree, with the dictionary fuzz/<target>.dict where there is one. Prints
# the executions of every target; exits non-zero when a target crashed, hung, ran out of memory or broke one of
# its checks (the input is kept in build-fuzz/artifacts/<target>/, the fuzzer's output in
# build-fuzz/logs/<target>.log).
#
#   bash fuzz/run.sh [seconds]
#
# Needs clang and libFuzzer (Debian: apt-get install -y clang libfuzzer-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac
build=$root/build-fuzz

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S fuzz -B "$build" >/dev/null
cmake --build "$build" -j2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mivo-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts" "$build/logs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
summary=()
# targets.txt is written by fuzz/CMakeLists.txt: one "name max_len" line per mivo_fuzz_target().
while read -r name max_len; do
  [ -n "$name" ] || continue
  corpus=$scratch/corpus/$name
  # Artifacts of an earlier run are cleared, so that the listing on failure shows this run's inputs only.
  rm -rf "$build/artifacts/$name"
  mkdir -p "$corpus" "$build/artifacts/$name"
  if [ -d "fuzz/corpus/$name" ]; then cp -R "fuzz/corpus/$name/." "$corpus/"; fi
  log=$build/logs/$name.log
  echo "== $name: ${seconds}s, max_len $max_len, $(find "$corpus" -type f | wc -l) seed inputs"
  dict=()
  # Absolute paths throughout: a target may change its directory at start-up.
  if [ -f "$root/fuzz/$name.dict" ]; then dict=(-dict="$root/fuzz/$name.dict"); fi
  status=0
  # TMPDIR: the targets' own scratch files go with the rest. -timeout: one input taking this long is a hang.
  TMPDIR=$scratch "$build/$name" "$corpus" "${dict[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" \
    </dev/null >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "!! $name FAILED (exit $status) after ${execs:-?} executions; last lines of $log:"
    tail -n 40 "$log"
    ls -1 "$build/artifacts/$name"
    summary+=("$name: FAILED, ${execs:-?} executions")
  else
    summary+=("$name: ok, $execs executions in ${seconds}s, corpus $(find "$corpus" -type f | wc -l) inputs")
  fi
done <"$build/targets.txt"

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
