#!/usr/bin/env bash
# Runs one fuzz target of the loaders for a bounded time:
#   scripts/fuzz.sh TARGET SECONDS [extra libFuzzer options]
# Targets: resource_xml, project, sharing_json, handoff, ctab.
#
# Builds the targets with Clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (Release), then fuzzes from the
# checked-in corpus tests/fuzz/corpus/TARGET with the dictionary
# tests/fuzz/TARGET.dict. New inputs go to build/fuzz/corpus/TARGET, never
# into the source tree; a crashing input is written to build/fuzz/crashes/
# and, once fixed, belongs in tests/fuzz/regressions/TARGET, which the normal
# test run replays with the corpus. Targets that build documents run under
# a virtual X server.
set -euo pipefail
source "$(dirname "$0")/env.sh"

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
case "$target" in
resource_xml | handoff | ctab) display=no ;;
sharing_json | project) display=yes ;;
*)
  echo "fuzz.sh: unknown target '$target' (resource_xml, project, sharing_json, handoff, ctab)" >&2
  exit 2
  ;;
esac

bash "$QV_ROOT/scripts/install-deps.sh" --fuzz
build="$QV_ROOT/build/fuzz"
cmake -S "$QV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQV_FUZZ=ON -DQV_BUILD_BENCH=OFF ${QV_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$QV_JOBS" --target "qvfuzz_$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
# The readers' promise, held under the sanitizers too: no input of up to
# 1 MiB takes more than 1 s or 256 MiB. A longer run or a larger process
# is reported as a crash, with its input.
options=(
  -max_total_time="$seconds"
  -max_len=1048576
  -timeout=1
  -rss_limit_mb=256
  -dict="$QV_ROOT/tests/fuzz/$target.dict"
  -artifact_prefix="$crashes/"
  -print_final_stats=1
)
# The sanitizer holds freed memory back to catch its later use; a smaller
# quarantine (16 MiB, not 256) leaves the readers the room the limit above
# promises them, and freed memory goes back to the system.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16:allocator_release_to_os_interval_ms=500"
run=("$build/tests/fuzz/qvfuzz_$target" "${options[@]}" "$@" "$corpus" "$QV_ROOT/tests/fuzz/corpus/$target")
if [ "$display" = yes ]; then
  xvfb-run -a -s "-screen 0 640x480x24 -noreset" "${run[@]}"
else
  "${run[@]}"
fi
