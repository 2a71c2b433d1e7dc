#!/usr/bin/env bash
# bench/effort.sh NEW_PROGRAM_FOLDER [OLD_PROGRAM_FOLDER]
# What the encoder's effort costs as pictures grow and change, for one build
# or two side by side (a program folder is where zelvanto-render is, e.g.
# build/zelvanto):
#   * batches: zelvanto-render --all-moves on a long game, plain, enlarged
#     (--scale), with the wood set, and as sheets. For each, the CPU time a
#     diagram costs: the run on the game given 4 times less the run on it
#     once, over the extra diagrams, so that start-up is left out (best and
#     median of ROUNDS); the same as a multiple of the plain batch's; and
#     the wall time a diagram of the 4-game run took. CPU time is user +
#     system of the renderer, as bash's `times` reports it.
#   * sizes: the PNG of a diagram against optipng -o2 -force on a copy of
#     it (its own best for the same pixels), for the bundled and wood sets,
#     enlarged and as sheets, and for the reference sets of make-sets.sh
#     when SETS_DIR (default build/bench/sets) holds them.
# Environment: ROUNDS [5], GAME [tests/position/data/long-game.kif],
# SETS_DIR [build/bench/sets]. Prints figures only.
set -euo pipefail
export LC_NUMERIC=C
cd "$(dirname "$0")/.."
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: bench/effort.sh NEW_PROGRAM_FOLDER [OLD_PROGRAM_FOLDER]" >&2; exit 2; }
labels=(new)
folders=("$(cd "$1" && pwd)")
if [ $# -eq 2 ]; then
  labels+=(old)
  folders+=("$(cd "$2" && pwd)")
fi
for folder in "${folders[@]}"; do
  [ -x "$folder/zelvanto-render" ] || { echo "bench: $folder/zelvanto-render not found" >&2; exit 1; }
  [ -d "$folder/sets/wood" ] || { echo "bench: $folder/sets/wood not found" >&2; exit 1; }
done
rounds=${ROUNDS:-5}
game=$(realpath "${GAME:-tests/position/data/long-game.kif}")
sets_dir=${SETS_DIR:-build/bench/sets}
have_optipng=yes
command -v optipng >/dev/null || have_optipng=no

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program draws from its own copy of the sets, where the numbered
# diagrams land: the bundled set of the program folder and its wood set.
for i in "${!labels[@]}"; do
  mkdir -p "$work/${labels[i]}/plain"
  cp -r "${folders[i]}/board.png" "${folders[i]}/pieces.map" "${folders[i]}/image" "$work/${labels[i]}/plain/"
  cp -r "${folders[i]}/sets/wood" "$work/${labels[i]}/wood"
done

# run LABEL GAMES ARGS...: "cpu_ms wall_ms diagrams" for one renderer call
# on the game given GAMES times.
run() {
  local label=$1 games=$2
  shift 2
  local render inputs=() start end t
  for i in "${!labels[@]}"; do [ "${labels[i]}" = "$label" ] && render=${folders[i]}/zelvanto-render; done
  for ((g = 0; g < games; ++g)); do inputs+=("$game"); done
  find "$work/$label" -name 'vesk*.png' -delete
  sync
  start=$(date +%s%N)
  t=$( (
    "$render" "${@//@SET/$work/$label}" "${inputs[@]}" >/dev/null 2>&1 || echo "bench: $render $* failed" >&2
    times
  ) | tail -1)
  end=$(date +%s%N)
  # times: children's user and system, as 0m0.123s 0m0.045s
  echo "$t" | awk -v wall=$(((end - start) / 1000)) -v n="$(find "$work/$label" -name 'vesk*.png' | wc -l)" '
    function secs(s,  m) { m = s; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", s); sub(/s$/, "", s); return m * 60 + s }
    { printf "%.3f %.3f %d\n", (secs($1) + secs($2)) * 1000, wall / 1000, n }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# batch NAME ARGS...: one table row per program.
declare -A plain_cost
batch() {
  local name=$1
  shift
  for label in "${labels[@]}"; do
    local costs=() walls=() c1 w1 n1 c4 w4 n4
    for ((r = 0; r < rounds; ++r)); do
      read -r c1 w1 n1 < <(run "$label" 1 "$@")
      read -r c4 w4 n4 < <(run "$label" 4 "$@")
      costs+=("$(awk -v a="$c1" -v b="$c4" -v m="$n1" -v n="$n4" 'BEGIN { printf "%.3f", (b - a) / (n - m) }')")
      walls+=("$(awk -v w="$w4" -v n="$n4" 'BEGIN { printf "%.3f", w / n }')")
    done
    local best med wall
    best=$(printf '%s\n' "${costs[@]}" | sort -g | head -1)
    med=$(printf '%s\n' "${costs[@]}" | median)
    wall=$(printf '%s\n' "${walls[@]}" | median)
    [ "$name" = plain ] && plain_cost[$label]=$med
    printf '| %s | %s | %.2f | %.2f | %.2f× | %.2f |\n' "$name" "$label" "$best" "$med" \
      "$(awk -v a="$med" -v b="${plain_cost[$label]}" 'BEGIN { print a / b }')" "$wall"
  done
}

echo "programs: $(for i in "${!labels[@]}"; do printf '%s=%s ' "${labels[i]}" "${folders[i]}"; done)"
echo "game: $game; rounds: $rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| batch | program | CPU ms a diagram, best | median | × plain | wall ms a diagram |"
echo "|---|---|---|---|---|---|"
batch plain --dir @SET/plain --all-moves
batch "--scale 2" --dir @SET/plain --scale 2 --all-moves
batch "--scale 3" --dir @SET/plain --scale 3 --all-moves
batch "--scale 4" --dir @SET/plain --scale 4 --all-moves
batch "--scale 6" --dir @SET/plain --scale 6 --all-moves
batch "--scale 8" --dir @SET/plain --scale 8 --all-moves
batch "sheet (--hands --title --caption-auto)" --dir @SET/plain --hands --title 題 --caption-auto --all-moves
batch "wood" --dir @SET/wood --all-moves
batch "wood --scale 3" --dir @SET/wood --scale 3 --all-moves
batch "wood sheet" --dir @SET/wood --hands --title 題 --caption-auto --all-moves

[ "$have_optipng" = yes ] || { echo "(optipng is not installed: no sizes)"; exit 0; }
# size LABEL ARGS...: "ours optipng" for the one diagram the arguments make.
size() {
  local label=$1 render
  shift
  for i in "${!labels[@]}"; do [ "${labels[i]}" = "$label" ] && render=${folders[i]}/zelvanto-render; done
  "$render" --force -o "$work/a.png" "${@//@SET/$work/$label}" >/dev/null 2>&1 || { echo "- -"; return; }
  cp "$work/a.png" "$work/b.png"
  optipng -quiet -o2 -force "$work/b.png"
  echo "$(stat -c %s "$work/a.png") $(stat -c %s "$work/b.png")"
}
diagrams=(
  "bundled, opening|--dir @SET/plain --move 0 $game"
  "bundled, move 60|--dir @SET/plain --move 60 $game"
  "bundled, move 60, --scale 3|--dir @SET/plain --scale 3 --move 60 $game"
  "bundled, move 60, --scale 8|--dir @SET/plain --scale 8 --move 60 $game"
  "bundled sheet, move 60|--dir @SET/plain --hands --title 題 --caption-auto --move 60 $game"
  "bundled sheet, move 60, --scale 3|--dir @SET/plain --hands --title 題 --caption-auto --scale 3 --move 60 $game"
  "wood, opening|--dir @SET/wood --move 0 $game"
  "wood, move 60|--dir @SET/wood --move 60 $game"
  "wood, last move|--dir @SET/wood $game"
  "wood, move 60, --scale 2|--dir @SET/wood --scale 2 --move 60 $game"
  "wood, move 60, --scale 3|--dir @SET/wood --scale 3 --move 60 $game"
  "wood sheet, move 60|--dir @SET/wood --hands --title 題 --caption-auto --move 60 $game"
)
if [ -d "$sets_dir/positions" ]; then
  sets_dir=$(cd "$sets_dir" && pwd)
  for set in truecolour gif flat large; do
    for position in hirate middle busy; do
      [ "$set" = large ] && [ "$position" != hirate ] && continue
      diagrams+=("$set, $position|--dir $sets_dir/$set $sets_dir/positions/$position.txt")
    done
    [ "$set" = large ] || diagrams+=("$set, middle, --scale 3|--dir $sets_dir/$set --scale 3 $sets_dir/positions/middle.txt")
  done
else
  echo "(no reference sets in $sets_dir: bench/make-sets.sh makes them)"
fi
echo
echo "| diagram | program | ours, bytes | optipng -o2, bytes | ours ÷ optipng |"
echo "|---|---|---|---|---|"
for entry in "${diagrams[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  for label in "${labels[@]}"; do
    read -r ours theirs < <(size "$label" "${args[@]}")
    printf '| %s | %s | %s | %s | %s |\n' "$name" "$label" "$ours" "$theirs" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "-" }')"
  done
done
