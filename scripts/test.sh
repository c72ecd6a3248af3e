#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test
# suite under a virtual X server with Mesa's software OpenGL: every test case
# in a process of its own, and every test executable once more with all its
# cases in one process (the tests labelled "whole"), so state that outlives a
# case fails the run.
# Extra arguments go to ctest (e.g. -L unit, -R Config, -LE whole).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$QV_ROOT/scripts/install-deps.sh"
build="$QV_ROOT/build/test"
cmake -S "$QV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug ${QV_CMAKE_ARGS:-}
cmake --build "$build" -j "$QV_JOBS"
# For a sanitizer build (-DQV_SANITIZE=ON): undefined behaviour fails the
# test, and the leak checker skips what third-party libraries keep until
# exit. Without the sanitizers nothing reads these.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$QV_ROOT/tests/lsan.supp:print_suppressions=0}"
# GCC 12's sanitizer runtime (Debian 12's) takes a dynamic TLS block of a
# loaded library (Mesa's driver) that happens to start 16 bytes past a page
# for one with glibc's pre-2.25 header, and the leak checker's tracer then
# reads a wild address at exit ("Tracer caught signal 11") after a test
# passed; later runtimes (LLVM 17, GCC 14) dropped that guess. Without the
# __tls_get_addr interceptor such blocks are not scanned for pointers,
# which only third-party libraries (loaded later, suppressed above) have.
export ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}"
# Mesa's software rasteriser; the tests never use a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
cd "$build"
# -noreset: without it Xvfb resets whenever its last client leaves, and a test
# that connects during the reset fails to open the display.
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$QV_JOBS" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  bash "$QV_ROOT/scripts/test-failures.sh" "$build" || true
fi
exit "$status"
