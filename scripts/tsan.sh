#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer (build/tsan, -DQV_TSAN=ON) and
# runs those of the device services, whose worker threads meet the main
# thread: the audio engine's callback and read-ahead, the MIDI ports' input
# and refresh. A race fails the test. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$QV_ROOT/scripts/install-deps.sh"
build="$QV_ROOT/build/tsan"
cmake -S "$QV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_TSAN=ON -DQV_BUILD_BENCH=OFF
cmake --build "$build" -j "$QV_JOBS" --target test_v_v_unit test_v_v_native_unit
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$QV_ROOT/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
cd "$build"
ctest --output-on-failure --no-tests=error -j "$QV_JOBS" -L unit -R '^(Audio|MIDI|PdrMIDI|Endpoint)' "$@"
