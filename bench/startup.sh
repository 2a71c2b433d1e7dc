#!/usr/bin/env bash
# Start-up time and peak memory of the real program, measured from outside.
#
#   bench/startup.sh [build-dir] [runs]
#
# For each run: launch the program under /usr/bin/time -v on a private Xvfb
# display, poll until its main window is visible, take the time from launch to
# that moment, press Escape to close it and read "Maximum resident set size"
# from time's report. Done for the bundled piece set and for a copy of the
# program folder whose image/ holds 2,000 12×12 pictures. Prints medians.
# Installs nothing; needs Xvfb, xdotool and /usr/bin/time (scripts/deps.sh
# installs the first two; the third is Debian's "time" package).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-10}
program_dir=$build/zelvanto
title='^Zelvanto Ver 0.00$'
limit_ms=10000      # a window that has not appeared by then counts as a failure
picture_count=2000

for tool in Xvfb xdotool /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "startup.sh: skipped: $tool is not installed" >&2
    exit 0
  fi
done
if [ ! -x "$program_dir/zelvanto" ]; then
  echo "startup.sh: $program_dir/zelvanto not found; build first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvanto-startup.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- a private display ----------------------------------------------------
display=
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
done
if [ -z "$display" ]; then echo "startup.sh: no free X display" >&2; exit 1; fi
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

# --- the program folder with 2,000 pictures ----------------------------------
# The bundled 29 and generated ones up to 2,000, each different. Made once and
# kept in the build folder; the executable and board are refreshed every time.
big=$build/bench/zelvanto-$picture_count
if [ ! -d "$big/image" ] || [ "$(find "$big/image" -maxdepth 1 -type f | wc -l)" -ne "$picture_count" ]; then
  if [ ! -x "$build/bench/bench_make_pictures" ]; then
    echo "startup.sh: $build/bench/bench_make_pictures not found; build first" >&2
    exit 1
  fi
  rm -rf "$big"
  mkdir -p "$big/image"
  cp "$program_dir"/image/* "$big/image/"
  bundled=$(find "$big/image" -maxdepth 1 -type f | wc -l)
  "$build/bench/bench_make_pictures" "$big/image" $((picture_count - bundled))
fi
cp "$program_dir/zelvanto" "$program_dir/board.png" "$big/"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start: prints "<milliseconds to window> <max RSS in KiB>".
measure_once() {
  local dir=$1 report=$work/time.txt
  rm -f "$report"
  local start now wid=
  start=$(date +%s%N)
  /usr/bin/time -v -o "$report" "$dir/zelvanto" >"$work/program.log" 2>&1 &
  local pid=$!
  # Polled here rather than with "search --sync", whose own retry interval
  # is coarse enough to swamp the figure being measured.
  while :; do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    now=$(date +%s%N)
    [ -n "$wid" ] && break
    if [ $(((now - start) / 1000000)) -gt "$limit_ms" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "startup.sh: no window within ${limit_ms} ms" >&2
      kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.002
  done
  local elapsed=$(((now - start) / 1000))   # microseconds
  xdotool windowfocus --sync "$wid" >/dev/null 2>&1 || true
  xdotool key --window "$wid" Escape >/dev/null 2>&1 || xdotool key Escape
  for _ in $(seq 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "startup.sh: the program did not close on Escape; killing it" >&2
    kill "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
  awk -v us="$elapsed" -v kb="${rss:-0}" 'BEGIN { printf "%.1f %d\n", us / 1000, kb }'
}

run_set() {
  local label=$1 dir=$2 count
  count=$(find "$dir/image" -maxdepth 1 -type f | wc -l)
  measure_once "$dir" >/dev/null || true   # warm the page cache and font caches
  : >"$work/runs.txt"
  for _ in $(seq "$runs"); do
    measure_once "$dir" >>"$work/runs.txt"
  done
  local ms mib fastest
  ms=$(cut -d' ' -f1 "$work/runs.txt" | median)
  fastest=$(cut -d' ' -f1 "$work/runs.txt" | sort -n | head -n 1)
  mib=$(cut -d' ' -f2 "$work/runs.txt" | median | awk '{ printf "%.1f", $1 / 1024 }')
  printf '%-16s %5d pictures  start to window: median %7.1f ms (fastest %7.1f)   peak RSS: median %6s MiB   (%d runs)\n' \
    "$label" "$count" "$ms" "$fastest" "$mib" "$runs"
  echo "$ms $mib" >"$work/last.txt"
}

echo "display $DISPLAY, $(nproc) cores"
run_set "bundled set" "$program_dir"
run_set "$picture_count pictures" "$big"
read -r ms mib <"$work/last.txt"
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v < t) ? "met" : "MISSED" }'; }
echo "target with $picture_count pictures: under 300 ms: $(verdict "$ms" 300) ($ms ms); under 60 MiB: $(verdict "$mib" 60) ($mib MiB)"
