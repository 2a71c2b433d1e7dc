#!/usr/bin/env bash
# scripts/make-examples.sh [--check] [RENDERER]
# Draws the two example sheets the README shows, into doc/: a tsume problem
# with 先手's hand and a caption, and a game at move 40 with both hands, the
# last move and the caption the record gives. RENDERER defaults to the
# build's zelvanto-render, which draws with the set and font beside it.
#
# With --check nothing is written: the sheets are drawn into a scratch
# folder and compared, pixel for pixel, with the committed ones (ImageMagick's
# compare); exit 1 names each that is not current.
set -euo pipefail

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
render=${1:-$root/build/zelvanto/zelvanto-render}

out=$root/doc
if [ "$check" = 1 ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

# A made-up one-move problem with nothing in hand (持駒なし): 後手's king on
# 5一 between its own knight and lance, and 先手's pawn on 5三 guarding the
# gold on 4三 as it goes to 5二.
"$render" --force --scale 4 --hands-black --caption '一手詰' \
  --sfen '3nkl3/9/4PG3/9/9/9/9/9/9 b - 1' -o "$out/example-tsume.png" >/dev/null
# The test game's record, with its players' names, at move 40.
"$render" --force --scale 4 --hands --last-move --caption-auto --move 40 \
  -o "$out/example-game.png" "$root/tests/position/data/game.kif" >/dev/null

[ "$check" = 1 ] || exit 0
status=0
for name in example-tsume.png example-game.png; do
  differing=$(compare -metric AE "$root/doc/$name" "$out/$name" null: 2>&1) || true
  if [ "$differing" != 0 ]; then
    echo "doc/$name is not what scripts/make-examples.sh draws now ($differing pixels differ); run it again" >&2
    status=1
  fi
done
exit $status
