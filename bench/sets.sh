#!/usr/bin/env bash
# bench/sets.sh NEW_PROGRAM_FOLDER [OLD_PROGRAM_FOLDER]
# Measures zelvanto-render on the five reference piece sets (bench/make-sets.sh)
# against ImageMagick's convert doing the same 81 copies, for one build or for
# two side by side. A program folder is where zelvanto-render is (for a build
# tree: build/zelvanto); nothing else about the program is assumed.
#
# Per set and per program:
#   * one call: convert's time ÷ ours for the opening position, alternating
#     pairs, median of the per-pair ratios;
#   * batch: one renderer call on BATCH positions against as many convert
#     calls, paired in each round, median ratio;
#   * per diagram inside the batch: the batch's wall time ÷ BATCH, and the
#     compose / encode / write breakdown a renderer prints on stderr when
#     ZELVANTO_RENDER_TIMINGS=1 is set ("n/a" when it prints none);
#   * the GUI's path: bench_compose on the set, when that program is found;
#   * PNG size of the opening position: ours ÷ optipng -o2 of the same pixels.
# And once per set, that both sides draw identical pixels.
#
# Environment (defaults in brackets; the large set has its own, smaller ones
# so that two programs on all five sets take about ten minutes):
#   SETS_DIR [build/bench/sets, made by make-sets.sh when missing]
#   SETS ["bundled truecolour gif large flat"]
#   ROUNDS [15] / ROUNDS_LARGE [3]                   one-call pairs
#   BATCH [200] / BATCH_LARGE [40]                   positions in a batch
#   BATCH_ROUNDS [3] / BATCH_ROUNDS_LARGE [1]        batch pairs
#   COMPOSE_ITERATIONS [100] / COMPOSE_ITERATIONS_LARGE [2]
#   BENCH_COMPOSE / BENCH_COMPOSE_OLD  bench_compose for the new / old build
#       [PROGRAM_FOLDER/../bench/bench_compose when it exists]; "none" skips it
# Prints figures only; it never fails on a target, it says whether it was met.
set -euo pipefail
export LC_NUMERIC=C
cd "$(dirname "$0")/.."
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: bench/sets.sh NEW_PROGRAM_FOLDER [OLD_PROGRAM_FOLDER]" >&2; exit 2; }

for tool in convert compare identify iconv md5sum; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install imagemagick)" >&2; exit 1; }
done
have_optipng=yes
command -v optipng >/dev/null || have_optipng=no

labels=(new)
folders=("$(cd "$1" && pwd)")
if [ $# -eq 2 ]; then
  labels+=(old)
  folders+=("$(cd "$2" && pwd)")
fi
for folder in "${folders[@]}"; do
  [ -x "$folder/zelvanto-render" ] || { echo "bench: $folder/zelvanto-render not found" >&2; exit 1; }
done
composers=()
for i in "${!labels[@]}"; do
  given=BENCH_COMPOSE
  [ "${labels[i]}" = old ] && given=BENCH_COMPOSE_OLD
  composer=${!given:-${folders[i]}/../bench/bench_compose}
  [ "$composer" = none ] || [ -x "$composer" ] || composer=none
  composers+=("$composer")
done

sets_dir=${SETS_DIR:-build/bench/sets}
[ -d "$sets_dir/positions" ] || bench/make-sets.sh "$sets_dir" >/dev/null
sets_dir=$(cd "$sets_dir" && pwd)
read -r -a sets <<<"${SETS:-bundled truecolour gif large flat}"
positions=(hirate middle busy) # hirate first: the opening position

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v us="$1" 'BEGIN { printf (us >= 100000) ? "%.0f" : "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict VALUE OP LIMIT: "met" or "NOT met"
verdict() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { m = (op == "<=") ? v <= l : v >= l; print (v == "nan") ? "?" : m ? "met" : "NOT met" }'; }

# The programs' order in round R: reversed every other round, so that
# neither always runs straight after convert.
order() { if (($1 % 2)) && [ ${#labels[@]} -eq 2 ]; then echo 1 0; else echo "${!labels[@]}"; fi; }

# sync: the deletions are flushed before the next timed run, so that no
# run's fsync pays for committing another's leftovers.
clear_out() { find "$work" -name 'vesk*.png' -delete; rm -f "$work"/conv-*.png; sync; }

# The picture names of a position file, in cell order (UTF-8 or CP932).
cell_names() { { iconv -f UTF-8 -t UTF-8 "$1" 2>/dev/null || iconv -f CP932 -t UTF-8 "$1"; } | tr -d '\r'; }

# convert_args SET_DIR POSITION ALPHA_OFF: the command line (NUL-separated)
# that composes POSITION the way the program does: the board, then each
# cell's picture at (2 + 12 c, 10 + 12 r), row by row, left to right (later
# pictures cover earlier ones where they overlap), replacing the pixels
# beneath (-compose Copy). With ALPHA_OFF each piece's alpha is dropped
# first, as the program does onto a board without alpha.
convert_args() {
  local set_dir=$1 position=$2 alpha_off=$3 name n=0
  printf '%s\0' "$set_dir/board.png" -compose Copy
  while IFS= read -r name; do
    printf '%s\0' "$set_dir/image/$name"
    [ "$alpha_off" = yes ] && printf '%s\0' -alpha off
    printf '%s\0' -geometry "+$((2 + 12 * (n % 9)))+$((10 + 12 * (n / 9)))" -composite
    n=$((n + 1))
  done < <(cell_names "$position")
  [ "$n" -eq 81 ] || { echo "bench: $position has $n lines, not 81" >&2; exit 1; }
}

# Pixels as bytes, whatever colour type each file chose.
pixels() { convert "$1" -depth 8 rgba:- | md5sum | cut -d' ' -f1; }
same_pixels() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  echo "$ae"
  [ "$ae" = 0 ] && [ "$(pixels "$1")" = "$(pixels "$2")" ]
}

describe() {
  case $1 in
    bundled) echo "the bundled set: board 122 x 120 RGB, 12 x 12 RGB pieces, few colours" ;;
    truecolour) echo "true colour: board 116 x 124 with alpha, 12 x 12 anti-aliased RGBA pieces" ;;
    gif) echo "GIF bytes under the usual names: opaque 116 x 124 board, 12 x 12 pieces with a transparent index" ;;
    large) echo "large: board 1000 x 1100 with alpha, 80 x 80 RGBA pieces (overlapping)" ;;
    flat) echo "flat: 116 x 124 board and 12 x 12 pieces of flat blocks, about 690 colours, no alpha" ;;
    *) echo "$1" ;;
  esac
}

echo "programs:"
for i in "${!labels[@]}"; do
  echo "  ${labels[i]}: ${folders[i]}  (bench_compose: ${composers[i]})"
done
echo "sets: $sets_dir; ImageMagick $(convert -version | awk 'NR == 1 { print $3 }'); load average $(cut -d' ' -f1-3 /proc/loadavg)"

overview=()
for set in "${sets[@]}"; do
  src="$sets_dir/$set"
  [ -f "$src/board.png" ] || { echo "bench: no set $src (bench/make-sets.sh)" >&2; exit 1; }
  if [ "$set" = large ]; then
    rounds=${ROUNDS_LARGE:-3} batch=${BATCH_LARGE:-40} batch_rounds=${BATCH_ROUNDS_LARGE:-1}
    iterations=${COMPOSE_ITERATIONS_LARGE:-2} per_target=60 batch_target=4
  else
    rounds=${ROUNDS:-15} batch=${BATCH:-200} batch_rounds=${BATCH_ROUNDS:-3}
    iterations=${COMPOSE_ITERATIONS:-100} per_target=1.0 batch_target=15
  fi
  rm -rf "${work:?}"/*
  # A private copy of the set for each program, so that the numbered
  # diagrams land there; laid out like a program folder, for bench_compose.
  for label in "${labels[@]}"; do
    mkdir -p "$work/$label"
    cp -r "$src" "$work/$label/set"
  done
  set_dir="$work/${labels[0]}/set" # convert reads this copy; the files are the same

  echo
  echo "== $set: $(describe "$set") =="

  # --- identical pixels, and the convert command line that gives them --------
  for i in "${!labels[@]}"; do
    for p in "${positions[@]}"; do
      "${folders[i]}/zelvanto-render" --dir "$work/${labels[i]}/set" -o "$work/${labels[i]}-$p.png" \
        "$work/${labels[i]}/set/positions/$p.txt" >/dev/null
    done
  done
  chosen=""
  for alpha_off in no yes; do
    ok=yes
    for p in "${positions[@]}"; do
      mapfile -d '' args < <(convert_args "$set_dir" "$set_dir/positions/$p.txt" "$alpha_off")
      convert "${args[@]}" "$work/theirs-$p.png"
      same_pixels "$work/new-$p.png" "$work/theirs-$p.png" >/dev/null || ok=no
    done
    if [ "$ok" = yes ]; then chosen=$alpha_off; break; fi
  done
  alpha_off=${chosen:-yes}
  if [ "$alpha_off" = yes ]; then form="board.png -compose Copy PIECE -alpha off -geometry +X+Y -composite ..."
  else form="board.png -compose Copy PIECE -geometry +X+Y -composite ..."; fi
  for p in "${positions[@]}"; do
    mapfile -d '' args < <(convert_args "$set_dir" "$set_dir/positions/$p.txt" "$alpha_off")
    convert "${args[@]}" "$work/theirs-$p.png"
    printf '%s\0' "${args[@]}" >"$work/args-$p"
  done
  echo "convert: $form (81 pieces, row by row)"
  for label in "${labels[@]}"; do
    verdicts="" all=identical
    for p in "${positions[@]}"; do
      if ae=$(same_pixels "$work/$label-$p.png" "$work/theirs-$p.png"); then verdicts+=" $p AE $ae"
      else verdicts+=" $p AE $ae (bytes differ)"; all="NOT identical"; fi
    done
    echo "pixels, $label vs convert: $all ($verdicts )"
  done

  # --- one call -----------------------------------------------------------------
  mapfile -d '' opening <"$work/args-hirate"
  for label in "${labels[@]}"; do : >"$work/one-$label"; : >"$work/one-ratio-$label"; done
  : >"$work/one-convert"
  for ((r = 0; r < rounds; r++)); do
    a=${EPOCHREALTIME/./}; convert "${opening[@]}" "$work/theirs-timed.png"; b=${EPOCHREALTIME/./}
    conv=$((b - a)); echo "$conv" >>"$work/one-convert"
    for i in $(order "$r"); do
      label=${labels[i]}
      a=${EPOCHREALTIME/./}
      "${folders[i]}/zelvanto-render" --dir "$work/$label/set" --force -o "$work/$label-timed.png" \
        "$work/$label/set/positions/hirate.txt" >/dev/null
      b=${EPOCHREALTIME/./}
      echo $((b - a)) >>"$work/one-$label"
      awk -v o=$((b - a)) -v t="$conv" 'BEGIN { print t / o }' >>"$work/one-ratio-$label"
    done
  done

  # --- batch --------------------------------------------------------------------
  # The positions in turn: opening, middle game, every square taken.
  mkdir -p "$work/pos"
  batch_files=()
  for ((k = 0; k < batch; k++)); do
    p=${positions[k % ${#positions[@]}]}
    f="$work/pos/$(printf '%04d' "$k")-$p.txt"
    cp "$set_dir/positions/$p.txt" "$f"
    batch_files+=("$f")
  done
  for p in "${positions[@]}"; do mapfile -d '' "conv_$p" <"$work/args-$p"; done
  : >"$work/batch-convert"
  for label in "${labels[@]}"; do : >"$work/batch-$label"; : >"$work/batch-ratio-$label"; : >"$work/timings-$label"; done
  for ((r = 0; r < batch_rounds; r++)); do
    clear_out
    a=${EPOCHREALTIME/./}
    for ((k = 0; k < batch; k++)); do
      declare -n conv_args="conv_${positions[k % ${#positions[@]}]}"
      convert "${conv_args[@]}" "$work/conv-$k.png"
      unset -n conv_args
    done
    b=${EPOCHREALTIME/./}
    conv=$((b - a))
    for i in $(order "$r"); do
      label=${labels[i]}
      clear_out
      a=${EPOCHREALTIME/./}
      ZELVANTO_RENDER_TIMINGS=1 "${folders[i]}/zelvanto-render" --dir "$work/$label/set" "${batch_files[@]}" \
        >/dev/null 2>"$work/stderr-$label"
      b=${EPOCHREALTIME/./}
      echo $((b - a)) >>"$work/batch-$label"
      awk -v o=$((b - a)) -v t="$conv" 'BEGIN { print t / o }' >>"$work/batch-ratio-$label"
      # The breakdown, when the renderer gives one: its last line counts.
      grep -oE 'timings: compose [0-9.]+( ?ms)? encode [0-9.]+( ?ms)? write [0-9.]+' "$work/stderr-$label" |
        tail -1 | sed -E 's/([0-9.]+) ?ms/\1/g' |
        awk '{ for (f = 1; f < NF; f++) v[$f] = $(f + 1); print v["compose"], v["encode"], v["write"] }' \
        >>"$work/timings-$label" || true
    done
    echo "$conv" >>"$work/batch-convert"
  done
  clear_out

  # --- the GUI's path, and PNG size ----------------------------------------------
  for i in "${!labels[@]}"; do
    label=${labels[i]}
    gui="-"
    if [ "${composers[i]}" != none ]; then
      if "${composers[i]}" "$work/$label/set" "$iterations" >"$work/compose-$label" 2>&1; then
        whole=$(awk '/whole \(compose/ { print $(NF - 4) }' "$work/compose-$label")
        part=$(awk '/compose \(board/ { print $(NF - 4) }' "$work/compose-$label")
        enc=$(awk '/encode \(EncodePng/ { print $(NF - 4) }' "$work/compose-$label")
        gui="$(ms "$whole") (compose $(ms "$part"), encode $(ms "$enc"))"
      else
        gui="failed (see ${composers[i]})"
      fi
    fi
    echo "$gui" >"$work/gui-$label"
    size="-"
    if [ "$have_optipng" = yes ]; then
      # -force: the optimised file is written even when it is larger than
      # ours, so the figure is optipng's own, not the smaller of the two.
      cp "$work/$label-hirate.png" "$work/opt-$label.png"
      optipng -quiet -force -o2 "$work/opt-$label.png"
      ours_size=$(stat -c %s "$work/$label-hirate.png")
      opt_size=$(stat -c %s "$work/opt-$label.png")
      echo "$ours_size $opt_size" >"$work/size-$label"
    else
      echo "" >"$work/size-$label"
    fi
  done

  # --- the table ---------------------------------------------------------------------
  conv1=$(median <"$work/one-convert")
  convb=$(median <"$work/batch-convert")
  header="| figure |" rule="|---|"
  for label in "${labels[@]}"; do header+=" $label |"; rule+="---|"; done
  header+=" target |"; rule+="---|"
  echo
  echo "$header"
  echo "$rule"
  row_one="| one call: convert ÷ ours |" row_one_ms="| – ours / convert, ms |"
  row_batch="| $batch positions: $batch convert calls ÷ one call |" row_batch_ms="| – ours / convert, ms |"
  row_per="| per diagram inside the batch, ms |" row_parts="| – compose / encode / write, ms |"
  row_gui="| GUI path (bench_compose), ms |" row_size="| PNG size, opening: ours ÷ optipng -o2 |"
  summary="| $set |"
  for label in "${labels[@]}"; do
    one=$(median <"$work/one-ratio-$label")
    one_target=$(verdict "$one" ">=" 1.5)
    row_one+=" $(printf '%.2f' "$one")× $one_target |"
    row_one_ms+=" $(ms "$(median <"$work/one-$label")") / $(ms "$conv1") |"
    br=$(median <"$work/batch-ratio-$label")
    batch_verdict=$(verdict "$br" ">=" "$batch_target")
    row_batch+=" $(printf '%.1f' "$br")× $batch_verdict |"
    total=$(median <"$work/batch-$label")
    row_batch_ms+=" $(ms "$total") / $(ms "$convb") |"
    per=$(awk -v t="$total" -v n="$batch" 'BEGIN { printf "%.2f", t / n / 1000 }')
    per_verdict=$(verdict "$per" "<=" "$per_target")
    row_per+=" $per $per_verdict |"
    if [ -s "$work/timings-$label" ]; then
      c=$(awk '{ print $1 }' "$work/timings-$label" | median)
      e=$(awk '{ print $2 }' "$work/timings-$label" | median)
      w=$(awk '{ print $3 }' "$work/timings-$label" | median)
      row_parts+=" $c / $e / $w |"
    else
      row_parts+=" n/a |"
    fi
    row_gui+=" $(cat "$work/gui-$label") |"
    read -r ours_size opt_size <"$work/size-$label" || true
    if [ -n "${ours_size:-}" ]; then
      sr=$(awk -v a="$ours_size" -v b="$opt_size" 'BEGIN { printf "%.3f", a / b }')
      if [ "$set" = large ]; then size_verdict="(report only)"; else size_verdict=$(verdict "$sr" "<=" 1.05); fi
      row_size+=" $ours_size / $opt_size B = $sr $size_verdict |"
    else
      sr="-" size_verdict=""
      row_size+=" n/a (no optipng) |"
    fi
    summary+=" $(printf '%.2f' "$one")× / $(printf '%.1f' "$br")× / $per ms / $sr |"
  done
  one_goal="≥ 1.5× (aim 2×)"
  [ "$set" = large ] && one_goal="≥ 1.5×"
  echo "$row_one $one_goal |"
  echo "$row_one_ms |"
  echo "$row_batch ≥ ${batch_target}× |"
  echo "$row_batch_ms |"
  echo "$row_per ≤ $per_target ms |"
  echo "$row_parts |"
  echo "$row_gui |"
  size_goal="≤ 1.05×"
  [ "$set" = large ] && size_goal="report only"
  echo "$row_size $size_goal |"
  echo "(one call: $rounds rounds; batch of $batch positions: $batch_rounds round(s); medians, ratios are medians of paired runs)"
  overview+=("$summary")
done

echo
echo "== overview: one call ÷ / batch ÷ / per diagram / size ÷ optipng =="
header="| set |" rule="|---|"
for label in "${labels[@]}"; do header+=" $label |"; rule+="---|"; done
echo "$header"
echo "$rule"
printf '%s\n' "${overview[@]}"
