#!/usr/bin/env bash
# scripts/build.sh DIR TYPE [cmake options...]: configures, then builds.
# Quiet when all is well; prints the compiler's complaints otherwise.
set -euo pipefail
dir=$1 type=$2
shift 2
# Configuring again is cheap, and it repairs a folder whose last configure
# failed halfway.
mkdir -p "$dir"
if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  echo "configure failed" >&2
  exit 1
fi
log="$dir/build.log"
if ! cmake --build "$dir" -j"$(nproc)" >"$log" 2>&1; then
  grep -E "error|Error" "$log" | head -40 >&2 || tail -40 "$log" >&2
  echo "build failed; the whole log is in $log" >&2
  exit 1
fi
grep -E "warning:" "$log" >&2 || true
