#!/usr/bin/env bash
# bench/serve.sh [BUILD_DIR] [SECONDS]: zelvanto-serve under load on
# loopback, with real load generators (Debian's wrk and nghttp2-client's
# h2load; scripts/deps.sh bench installs them). Prints, for
#   cached    one link asked again and again (answered from the cache)
#   pictures  distinct positions, picture style, the bundled 12-pixel set
#   book      distinct positions, /sfen: book style at 400 px with hands
# the peak requests a second with wrk at 1, 16 and 64 connections (SECONDS
# each, default 10), then p50 and p99 latency at a fixed rate of 70 % of the
# best of those peaks (h2load --h1 --rps, 16 connections, 30 s), and the
# server's peak and settled memory through a 60 s run at that rate. Every
# figure comes with the count of requests that failed or did not answer 200.
#
# The server runs as shipped, its queue long enough to hold the benchmark's
# 64 connections. Distinct links come from bench/serve-urls.py: more than a
# run can ask for, so that none is answered from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
# For a quick look at the script itself: shorter fixed-rate and memory runs.
rate_seconds=${ZELVANTO_BENCH_RATE_SECONDS:-30}
memory_seconds=${ZELVANTO_BENCH_MEMORY_SECONDS:-60}
serve=$build/zelvanto/zelvanto-serve
for tool in wrk h2load python3; do
  command -v $tool >/dev/null || { echo "serve.sh: $tool is missing (scripts/deps.sh bench)" >&2; exit 1; }
done
[ -x "$serve" ] || { echo "serve.sh: no $serve (build first)" >&2; exit 1; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port
work=$(mktemp -d "${TMPDIR:-/tmp}/zelvanto-serve-bench.XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "making distinct links..." >&2
python3 bench/serve-urls.py pictures 600000 >"$work/pictures.paths"
python3 bench/serve-urls.py book 150000 >"$work/book.paths"
cached_path="/diagram?hands=on&sfen=$(python3 -c 'import urllib.parse; print(urllib.parse.quote("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", safe=""))')"
echo "$cached_path" >"$work/cached.paths"

start_server() {
  "$serve" --listen "127.0.0.1:$port" --queue 256 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 1 500); do
    python3 -c "import urllib.request; urllib.request.urlopen('$base/healthz')" 2>/dev/null && return 0
    sleep 0.02
  done
  echo "serve.sh: the server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$server_pid/status"; }

# wrk CONNECTIONS PATHS START: requests a second, the failed or non-200
# count, and the requests made, asking for the paths from line START on.
run_wrk() {
  local connections=$1 paths=$2 start=$3 threads=2
  [ "$connections" -lt 2 ] && threads=1
  wrk -t$threads -c"$connections" -d"${seconds}s" --latency -s bench/serve-wrk.lua "$base" -- "$paths" $threads "$start" \
    >"$work/wrk.out" 2>&1
  local rps failed requests
  rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out")
  requests=$(awk '/ requests in / { print $1 }' "$work/wrk.out")
  failed=$(awk '/Non-2xx or 3xx responses:/ { n += $5 } /Socket errors:/ { gsub(",", ""); n += $4 + $6 + $8 + $10 }
                END { print n + 0 }' "$work/wrk.out")
  echo "$rps $failed $requests"
}

# h2load at RATE requests a second over 16 connections for DURATION
# seconds, from line START of PATHS on: each connection asks its own
# links, so distinct stay distinct. Prints p50 and p99 in ms, the requests
# done and the failed.
run_fixed_rate() {
  local rate=$1 paths=$2 duration=$3 start=$4 clients=16
  local per_client=$(( (rate + clients - 1) / clients ))
  local lines
  lines=$(( $(wc -l <"$paths") - start ))
  local share=$(( lines / clients ))
  rm -f "$work"/h2load.*
  for c in $(seq 0 $((clients - 1))); do
    if [ "$lines" -eq 1 ]; then
      sed "s|^|$base|" "$paths" >"$work/h2load.$c.uris"
    else
      sed -n "$((start + c * share + 1)),$((start + (c + 1) * share))p" "$paths" | sed "s|^|$base|" \
        >"$work/h2load.$c.uris"
    fi
    h2load --h1 -c 1 --rps "$per_client" -D "$duration" -i "$work/h2load.$c.uris" \
      --log-file "$work/h2load.$c.log" >"$work/h2load.$c.out" 2>&1 &
  done
  wait
  python3 - "$work" <<'PY'
import glob, sys
times, failed = [], 0
for log in glob.glob(sys.argv[1] + "/h2load.*.log"):
    for line in open(log):
        start, status, micros = line.split("\t")[:3]
        if status != "200":
            failed += 1
        times.append(int(micros) / 1000)
for out in glob.glob(sys.argv[1] + "/h2load.*.out"):
    for line in open(out):
        if line.startswith("requests:"):
            words = line.split()
            failed += int(words[words.index("failed,") - 1]) + int(words[words.index("errored,") - 1])
times.sort()
pct = lambda p: times[min(len(times) - 1, int(p * len(times)))] if times else float("nan")
print("%.2f %.2f %d %d" % (pct(0.50), pct(0.99), len(times), failed))
PY
}

printf '%-9s %10s %10s %10s   %-24s %s\n' case "1 conn" "16 conn" "64 conn" "at 70% (p50 / p99 ms)" failed
for case in cached pictures book; do
  start_server
  # One request first, so the cached case measures the cache.
  python3 -c "import urllib.request; urllib.request.urlopen('$base$cached_path')"
  paths=$work/$case.paths
  best=0 figures=() failed_total=0 used=0
  for connections in 1 16 64; do
    # Each run on links the server has not seen: none from its cache.
    read -r rps failed requests < <(run_wrk "$connections" "$paths" "$used")
    used=$((used + requests + 64))
    figures+=("$rps")
    failed_total=$((failed_total + failed))
    best=$(python3 -c "print(max($best, $rps))")
  done
  rate=$(python3 -c "print(int($best * 0.7))")
  [ "$case" = cached ] && used=0
  read -r p50 p99 done failed < <(run_fixed_rate "$rate" "$paths" "$rate_seconds" "$used")
  failed_total=$((failed_total + failed))
  printf '%-9s %10s %10s %10s   %6d/s: %6s / %-7s %d\n' "$case" "${figures[@]}" "$rate" "$p50" "$p99" "$failed_total"
  echo "  ($done requests at the fixed rate)"
  stop_server
done

# Memory: 60 s of distinct book diagrams at the rate found for them, the
# server's resident size sampled every second.
start_server
rate=${rate:-100}
echo "memory: $memory_seconds s of distinct book diagrams at $rate/s..." >&2
samples=()
( run_fixed_rate "$rate" "$work/book.paths" "$memory_seconds" 0 >"$work/memory-run.out" ) &
load=$!
for _ in $(seq 1 "$memory_seconds"); do
  sleep 1
  samples+=("$(rss_kib)")
done
wait $load || true
python3 - "${samples[@]}" <<'PY'
import sys
s = [int(x) / 1024 for x in sys.argv[1:]]
third = len(s) // 3
print("memory: RSS after %d s %.1f MiB, after %d s %.1f MiB, at the end (%d s) %.1f MiB, peak %.1f MiB"
      % (third, s[third - 1], 2 * third, s[2 * third - 1], len(s), s[-1], max(s)))
PY
read -r p50 p99 done failed <"$work/memory-run.out"
echo "  during it: p50 $p50 ms, p99 $p99 ms, $done requests, $failed failed"
stop_server
