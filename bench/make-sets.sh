#!/usr/bin/env bash
# bench/make-sets.sh [OUTPUT_FOLDER]
# Makes the five reference piece sets bench/sets.sh measures the renderer on
# (default folder: build/bench/sets). Each set is laid out like a program
# folder: board.png, image/ with the 29 file names of res/image/, examples/
# with the opening position (what bench_compose reads), and positions/ with
# every position below.
#   bundled     a copy of res/: few colours, 12 x 12 pictures
#   truecolour  anti-aliased, RGBA pieces with soft edges, board with alpha
#   gif         the truecolour drawings stored as GIF bytes under the usual
#               names (board.png, ▲歩.PNG ...), opaque board
#   large       1000 x 1100 board, 80 x 80 pieces, RGBA (pieces overlap)
#   flat        flat blocks of distinct colours, about 690 in a diagram
# Everything is drawn from fixed seeds, so the sets are the same on every
# run. Needs build/bench/bench_make_sets (cmake -DZELVANTO_BENCH=ON), or the
# program named by BENCH_MAKE_SETS.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/bench/sets}
generator=${BENCH_MAKE_SETS:-build/bench/bench_make_sets}
[ -x "$generator" ] || { echo "make-sets: $generator not built (cmake -DZELVANTO_BENCH=ON)" >&2; exit 1; }
command -v iconv >/dev/null || { echo "make-sets: iconv is missing" >&2; exit 1; }

sets=(bundled truecolour gif large flat)
mkdir -p "$out"
for set in "${sets[@]}"; do rm -rf "${out:?}/$set"; done
rm -rf "${out:?}/positions"

"$generator" res/image "$out"
mkdir -p "$out/bundled"
cp res/board.png res/LICENSE-pieces.md "$out/bundled/"
cp -r res/image "$out/bundled/"

# --- positions ----------------------------------------------------------------
# Written as nine rows of nine cells, top row first: "." is a blank square,
# capitals are ▲'s pieces, small letters △'s, "+" marks a promoted piece.
positions="$out/positions"
mkdir -p "$positions"
cell_name() {
  local token=$1 side=▲ kind
  [ "$token" = . ] && { printf '空白.PNG'; return; }
  case $token in *[a-z]*) side=△ ;; esac
  case ${token^^} in
    P) kind=歩 ;; L) kind=香 ;; N) kind=桂 ;; S) kind=銀 ;; G) kind=金 ;; K) kind=玉 ;;
    B) kind=角 ;; R) kind=飛 ;; +P) kind=と ;; +L) kind=成香 ;; +N) kind=成桂 ;;
    +S) kind=成銀 ;; +B) kind=馬 ;; +R) kind=龍 ;;
    *) echo "make-sets: unknown cell '$token'" >&2; exit 1 ;;
  esac
  printf '%s%s.PNG' "$side" "$kind"
}
# write_position FILE ENCODING ROW... : 81 names, CR LF after each line.
write_position() {
  local file=$1 encoding=$2 row token count=0
  shift 2
  for row in "$@"; do
    for token in $row; do
      cell_name "$token"
      printf '\r\n'
      count=$((count + 1))
    done
  done | iconv -f UTF-8 -t "$encoding" >"$file"
  [ "$(wc -l <"$file")" -eq 81 ] || { echo "make-sets: $file does not have 81 lines" >&2; exit 1; }
}

cp res/examples/hirate.txt "$positions/hirate.txt" # the opening position, CP932

# A middle game: both sides castled, a few promoted pieces, most kinds present.
write_position "$positions/middle.txt" UTF-8 \
  "l . . . . g . n l" \
  ". r . . s . k b ." \
  "p . n p p g . p p" \
  ". . p s . p p . ." \
  ". p . . . . . +R ." \
  "P . P P P P . . ." \
  ". P S G . S P . P" \
  ". K G . . . . +p ." \
  "L N . . . . . N L"

# Every square taken, all 28 pieces in turn: the most distinct pictures a
# diagram can read.
kinds=(P L N S G K B R +P +L +N +S +B +R p l n s g k b r +p +l +n +s +b +r)
busy_rows=()
for ((r = 0; r < 9; r++)); do
  row=""
  for ((c = 0; c < 9; c++)); do row+="${kinds[(r * 9 + c) % 28]} "; done
  busy_rows+=("$row")
done
write_position "$positions/busy.txt" CP932 "${busy_rows[@]}"

for set in "${sets[@]}"; do
  mkdir -p "$out/$set/examples"
  cp "$positions/hirate.txt" "$out/$set/examples/"
  cp -r "$positions" "$out/$set/"
done
echo "made ${sets[*]} in $out"
