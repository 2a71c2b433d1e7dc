#!/usr/bin/env bash
# bench/render-vs-convert.sh [OUTPUT_FOLDER]
# How zelvanto-render compares with the obvious script alternative, ImageMagick
# convert compositing the same 81 piece pictures onto the same board. Every
# comparison is run in pairs that alternate, so drift in machine load hits
# both sides alike; the figure is the median of the per-pair ratios.
# Prints figures only; it never fails on a target, it says whether it was met.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/zelvanto}" && pwd)
render="$bin/zelvanto-render"
rounds=${ROUNDS:-31}        # pairs for the one-diagram comparison
batch_rounds=${BATCH_ROUNDS:-7}
for tool in convert compare iconv /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install imagemagick time)" >&2; exit 1; }
done
[ -x "$render" ] || { echo "bench: $render not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private copy of the set, so the numbered diagrams land there and not in
# the build folder; both tools read the very same files.
set_dir="$work/set"
mkdir -p "$set_dir"
cp "$bin/board.png" "$set_dir/"
cp -r "$bin/image" "$set_dir/"
position="$bin/examples/hirate.txt"

# The convert command line for the example: the board, then each cell's
# picture at (2 + 12 c, 10 + 12 r), in the program's drawing order.
convert_args=("$set_dir/board.png")
n=0
while IFS= read -r name; do
  name=${name%$'\r'}
  convert_args+=("$set_dir/image/$name" -geometry "+$((2 + 12 * (n % 9)))+$((10 + 12 * (n / 9)))" -composite)
  n=$((n + 1))
done < <(iconv -f CP932 -t UTF-8 "$position")
[ "$n" -eq 81 ] || { echo "bench: example has $n lines, not 81" >&2; exit 1; }

now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e6 }'; }

# Same picture from both sides, or the comparison means nothing.
"$render" --dir "$set_dir" -o "$work/ours.png" "$position" >/dev/null
convert "${convert_args[@]}" "$work/theirs.png"
diff_pixels=$(compare -metric AE "$work/ours.png" "$work/theirs.png" null: 2>&1 || true)
echo "pixels that differ between the two pictures: $diff_pixels"

# --- one diagram -------------------------------------------------------------
: >"$work/r1"; : >"$work/t_ours"; : >"$work/t_conv"; : >"$work/t_floor"
for ((i = 0; i < rounds; i++)); do
  a=$(now); "$render" --dir "$set_dir" --force -o "$work/ours.png" "$position" >/dev/null; b=$(now)
  convert "${convert_args[@]}" "$work/theirs.png"; c=$(now)
  "$render" --version >/dev/null; d=$(now)
  echo $((b - a)) >>"$work/t_ours"; echo $((c - b)) >>"$work/t_conv"; echo $((d - c)) >>"$work/t_floor"
  awk -v o=$((b - a)) -v t=$((c - b)) 'BEGIN { print t / o }' >>"$work/r1"
done
ours1=$(median <"$work/t_ours"); conv1=$(median <"$work/t_conv"); floor=$(median <"$work/t_floor")
ratio1=$(median <"$work/r1")
echo
echo "one diagram ($rounds alternating pairs, medians):"
echo "  zelvanto-render      $(ms "$ours1") ms"
echo "  convert (81 -composite) $(ms "$conv1") ms"
echo "  floor: zelvanto-render --version (process start + Qt libraries) $(ms "$floor") ms"
echo "  median ratio convert/ours: ${ratio1}x  (target >= 1.5x: $(awk -v r="$ratio1" 'BEGIN { print (r >= 1.5) ? "met" : "NOT met" }'))"

# --- 200 (and 1000) positions in one call ------------------------------------
mkdir -p "$work/pos"
for ((i = 0; i < 1000; i++)); do cp "$position" "$work/pos/$(printf '%04d' "$i").txt"; done
mapfile -t pos200 < <(ls "$work"/pos/*.txt | head -200)
mapfile -t pos1000 < <(ls "$work"/pos/*.txt)
# sync: the deletions are flushed before the next timed run, so that neither
# tool's first fsync pays for committing the other's leftovers.
clear_out() { find "$set_dir" -maxdepth 1 -name 'vesk*.png' -delete; rm -f "$work"/conv-*.png; sync; }

: >"$work/rb"; : >"$work/t_b200"; : >"$work/t_c200"; : >"$work/t_b1000"
for ((i = 0; i < batch_rounds; i++)); do
  clear_out
  a=$(now); "$render" --dir "$set_dir" "${pos200[@]}" >/dev/null; b=$(now)
  for ((k = 0; k < 200; k++)); do convert "${convert_args[@]}" "$work/conv-$k.png"; done; c=$(now)
  clear_out
  d=$(now); "$render" --dir "$set_dir" "${pos1000[@]}" >/dev/null; e=$(now)
  echo $((b - a)) >>"$work/t_b200"; echo $((c - b)) >>"$work/t_c200"; echo $((e - d)) >>"$work/t_b1000"
  awk -v o=$((b - a)) -v t=$((c - b)) 'BEGIN { print t / o }' >>"$work/rb"
done
b200=$(median <"$work/t_b200"); c200=$(median <"$work/t_c200"); b1000=$(median <"$work/t_b1000")
ratiob=$(median <"$work/rb")
per=$(awk -v t="$b200" -v f="$floor" 'BEGIN { printf "%.3f", (t - f) / 200 / 1e6 }')
marginal=$(awk -v a="$b200" -v b="$b1000" 'BEGIN { printf "%.3f", (b - a) / 800 / 1e6 }')
echo
echo "200 positions ($batch_rounds alternating pairs, medians):"
echo "  zelvanto-render, one call   $(ms "$b200") ms"
echo "  convert, 200 calls          $(ms "$c200") ms"
echo "  median ratio convert/ours: ${ratiob}x  (target >= 10x: $(awk -v r="$ratiob" 'BEGIN { print (r >= 10) ? "met" : "NOT met" }'))"
echo "  per diagram inside the batch: ${per} ms after the start-up floor; ${marginal} ms from 200 -> 1000 (target < 2 ms)"
echo "  1000 positions in one call:  $(ms "$b1000") ms"

# --- peak memory ---------------------------------------------------------------
peak() { clear_out; /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }
echo
echo "peak resident memory (KiB):"
echo "  --version (floor)   $(peak "$render" --version)"
echo "  1 position          $(peak "$render" --dir "$set_dir" "$position")"
echo "  200 positions       $(peak "$render" --dir "$set_dir" "${pos200[@]}")"
echo "  1000 positions      $(peak "$render" --dir "$set_dir" "${pos1000[@]}")"
echo "  convert, 1 diagram  $(peak convert "${convert_args[@]}" "$work/theirs.png")"
