#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the libFuzzer targets with clang, ASan and
# UBSan in build-fuzz/, runs each for SECONDS (60 by default) from its seed
# corpus in fuzz/corpus/<target>/, and prints per target the executions,
# executions a second, coverage and the outcome. Exits non-zero when any
# target crashed, leaked, ran out of memory or timed out; the input that did
# it is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run fuzz
seconds=${1:-60}
dir=build-fuzz
cxx=${ZELVANTO_FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || true)}
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found (Debian: clang-14, libclang-rt-14-dev)" >&2
  exit 1
fi

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DZELVANTO_FUZZ=ON -DBUILD_TESTING=OFF -DZELVANTO_WERROR=$werror >/dev/null
log="$dir/build.log"
if ! cmake --build "$dir" --target fuzz_all -j"$(nproc)" >"$log" 2>&1; then
  grep -E "error|Error" "$log" | head -40 >&2 || tail -40 "$log" >&2
  echo "fuzz build failed; the whole log is in $log" >&2
  exit 1
fi

# Qt's decoders allocate up to the picture limits (tens of MiB) and ASan
# adds its own on top, hence the generous RSS limit. Picture inputs are kept
# to 64 KiB; position inputs may be a little over 64 KiB, so that the
# "line too long" path is reachable. Notation inputs are kept to 64 KiB,
# room for a record of a few thousand moves. Queries are kept to the 8 KiB
# the server reads of a URL.
declare -A max_len=([fuzz_position]=140000 [fuzz_compose]=65536 [fuzz_catalog]=65536
  [fuzz_sfen]=65536 [fuzz_bod]=65536 [fuzz_kif]=65536 [fuzz_csa]=65536
  [fuzz_ki2]=65536 [fuzz_ki2_record]=65536 [fuzz_jkf]=65536 [fuzz_picture]=65536 [fuzz_font]=2097152
  [fuzz_serve_query]=8192)
targets=(fuzz_position fuzz_compose fuzz_catalog fuzz_sfen fuzz_bod fuzz_kif fuzz_csa fuzz_ki2 fuzz_ki2_record fuzz_jkf
  fuzz_picture fuzz_font fuzz_serve_query)
# The fonts the program ships are the font target's seeds; they come from
# Debian's packages, not from the repository.
mkdir -p "$dir/seeds/fuzz_font"
cp -f /usr/share/fonts/truetype/misaki/misaki_gothic.ttf "$dir/seeds/fuzz_font/" 2>/dev/null || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# use_tls=0, as in sanitize-tests.sh: the leak check at exit otherwise
# crashes now and then on a Qt plugin's dynamic TLS ("Tracer caught signal 11").
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0:use_tls=0}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

failed=0
printf '%-15s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for t in "${targets[@]}"; do
  work="$dir/corpus/$t" artifacts="$dir/artifacts/$t/" tlog="$dir/logs/$t.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$tlog")"
  status=0
  seeds=("fuzz/corpus/$t")
  [ -d "$dir/seeds/$t" ] && seeds+=("$dir/seeds/$t")
  "$dir/fuzz/$t" "$work" "${seeds[@]}" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$artifacts" >"$tlog" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$tlog" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$tlog" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$tlog" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$tlog" | tail -1 | cut -d' ' -f2)
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    failed=1
    crash=$(ls -t "$artifacts" 2>/dev/null | head -1)
    result="FAILED (exit $status${crash:+, input $artifacts$crash}; log $tlog)"
  fi
  printf '%-15s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$status" -ne 0 ]; then
    grep -E "ERROR|SUMMARY|property violated|runtime error" "$tlog" | head -10 >&2 || true
  fi
done
exit $failed
