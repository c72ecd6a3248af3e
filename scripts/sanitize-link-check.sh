#!/usr/bin/env bash
# Checks, at a small part of its cost, that the sanitizer build
# (-DQV_SANITIZE=ON) still links where it has broken before:
#   - the launcher, which the normal build links statically and the
#     sanitizers' runtimes cannot be;
#   - the sources that include glslang's headers: Debian builds glslang
#     without type information, which UndefinedBehaviorSanitizer's vptr
#     check needs wherever code calls glslang's classes.
# It configures the sanitizer build in a folder of its own and runs, exactly
# as that build would, the launcher's compile and link, and the compiles of
# the sources that include glslang's headers (the normal build's dependency
# records name them, indirect includes too); each of those objects is then
# linked against glslang's libraries, where every reference into glslang
# must resolve (references to the rest of the program are not built here
# and are left open). The test "SanitizerBuildLinks" runs it.
#
# Usage: sanitize-link-check.sh BUILD WORK GLSLANG_LIBRARY...
#   BUILD  the normal build folder (Ninja, built)
#   WORK   the folder for the sanitizer configuration
set -euo pipefail
source "$(dirname "$0")/env.sh"
build="$1"
work="$2"
shift 2
libraries=("$@")
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
c_compiler="$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"

# 1. The sanitizer configuration, with the normal build's compilers.
mkdir -p "$work"
if ! cmake -S "$QV_ROOT" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_C_COMPILER="$c_compiler" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "sanitize-link-check: the sanitizer build does not configure" >&2
  exit 1
fi

# Runs the command that builds one output of the sanitizer build, as Ninja
# would run it (in the build folder, into an existing folder).
run_build_command() {
  local output="$1" command
  command="$(cd "$work" && ninja -t commands -s "$output")"
  mkdir -p "$work/$(dirname "$output")"
  (cd "$work" && sh -c "$command")
}

# 2. The sources that include glslang's headers, compiled side by side.
mapfile -t objects < <(cd "$build" && ninja -t deps |
  awk '/^[^ ]/ { object = $1; sub(":$", "", object) }
       /^ +.*\/include\/glslang\// { print object }' | sort -u)
if [ ${#objects[@]} -eq 0 ]; then
  echo "sanitize-link-check: no object of $build includes glslang's headers (not built?)" >&2
  exit 1
fi
pids=()
for object in "${objects[@]}"; do
  run_build_command "$object" >"$work/$(basename "$object").log" 2>&1 &
  pids+=($!)
done

# 3. Meanwhile the launcher: its objects, then its link.
status=0
launcher=main/quorvane
mapfile -t launcher_objects < <(cd "$work" && ninja -t query "$launcher" |
  awk '/^    [^|]*\.o$/ { print $1 }')
for object in "${launcher_objects[@]}"; do
  run_build_command "$object" || status=1
done
if [ "$status" -eq 0 ] && ! run_build_command "$launcher"; then
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "sanitize-link-check: the launcher does not build with the sanitizers" >&2
fi

# 4. Every reference into glslang of those objects resolves.
for i in "${!objects[@]}"; do
  object="${objects[$i]}"
  log="$work/$(basename "$object").log"
  if ! wait "${pids[$i]}"; then
    cat "$log"
    echo "sanitize-link-check: $object does not compile with the sanitizers" >&2
    status=1
    continue
  fi
  if ! "$compiler" -o "$work/glslang-link-check" "$work/$object" \
    -Wl,--start-group "${libraries[@]}" -Wl,--end-group \
    -Wl,--warn-unresolved-symbols >"$log" 2>&1; then
    cat "$log"
    echo "sanitize-link-check: $object does not link against glslang" >&2
    status=1
    continue
  fi
  unresolved="$(grep -o "undefined reference to \`[^']*glslang::[^']*'" "$log" | sort -u || true)"
  if [ -n "$unresolved" ]; then
    echo "$unresolved"
    echo "sanitize-link-check: $object refers to what glslang's libraries lack (the vptr check on its classes?)" >&2
    status=1
  fi
done
rm -f "$work/glslang-link-check"
if [ "$status" -eq 0 ]; then
  echo "sanitize-link-check: the launcher and ${#objects[@]} objects that include glslang link with the sanitizers"
fi
exit "$status"
