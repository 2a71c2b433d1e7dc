#!/usr/bin/env bash
# scripts/build.sh DIR TYPE [cmake options...] [-- TARGET...]: configures,
# then builds the named targets (everything the configuration turns on when
# none are named). Quiet when all is well; prints the compiler's complaints
# otherwise.
set -euo pipefail
dir=$1 type=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  options+=("$1")
  shift
done
[ $# -gt 0 ] && shift
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# Configuring again is cheap, and it repairs a folder whose last configure
# failed halfway.
mkdir -p "$dir"
echo "Configuring in $dir/ ..." >&2
if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${options[@]}" >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  echo "configure failed" >&2
  exit 1
fi
log="$dir/build.log"
echo "Building${targets:+ ${*}} in $dir/ (log: $log) ..." >&2
if ! cmake --build "$dir" -j"$(nproc)" "${targets[@]}" >"$log" 2>&1; then
  grep -E "error|Error" "$log" | head -40 >&2 || tail -40 "$log" >&2
  echo "build failed; the whole log is in $log" >&2
  exit 1
fi
grep -E "warning:" "$log" >&2 || true
