#!/usr/bin/env bash
# scripts/check-layers.sh [--widgets DIR] [ROOT]
# Holds the source tree to its layers. Each folder is a layer, and a layer
# may include only from the layers beneath it:
#
#   app       ->  ui, platform, core, base
#   ui        ->  platform, pipeline, core, base
#   render    ->  pipeline, core, base
#   serve     ->  render (its option reader), pipeline, core, base
#   platform  ->  base
#   core: pipeline -> diagram, position -> board -> picture -> base
#
# The core layers and base may not include a widget header either: the core
# runs without a display. base includes nothing of Qt at all. The build's
# include paths say the first (each library reaches only the headers of the
# libraries it links), and not the second (Qt's modules are reachable from
# any library that links Qt at all); this script checks both, as a test.
#
# DIR is Qt's QtWidgets include folder: every header in it counts as a widget
# header. Prints one line for each include that breaks a rule and exits 1;
# silent with exit 0 when the tree keeps to its layers.
#
# scripts/check-layers.sh --self-test [--widgets DIR] [ROOT]
# Shows that the check bites: copies ROOT's sources into a scratch folder and
# puts one bad include at a time into a real file there, expecting each to be
# caught, and the untouched copy to pass.
set -euo pipefail

widgets=
selftest=0
while [ $# -gt 0 ]; do
  case $1 in
    --widgets) widgets=$2; shift 2 ;;
    --self-test) selftest=1; shift ;;
    *) break ;;
  esac
done
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# The layers each layer may include from; a folder not listed here (tests,
# fuzz, bench, tools) is not held to a layer.
declare -A allowed=(
  [base]="base"
  [picture]="picture base"
  [board]="board picture base"
  [position]="position base"
  [diagram]="diagram board picture base"
  [pipeline]="pipeline diagram position board picture base"
  [platform]="platform base"
  [ui]="ui platform pipeline diagram position board picture base"
  [render]="render pipeline diagram position board picture base"
  [serve]="serve render pipeline diagram position board picture base"
  [app]="app ui platform pipeline diagram position board picture base"
)
core_layers="base picture board position diagram pipeline"

if [ "$selftest" = 1 ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for layer in "${!allowed[@]}"; do
    mkdir -p "$scratch/$layer"
    cp "$root/$layer"/*.h "$root/$layer"/*.cpp "$scratch/$layer/" 2>/dev/null || true
  done
  run() { bash "$self" ${widgets:+--widgets "$widgets"} "$scratch"; }
  if ! out=$(run); then
    echo "self-test: the untouched copy fails the check:" >&2
    echo "$out" >&2
    exit 1
  fi
  failed=0
  # file to plant into | the bad include | what the check must name
  while IFS='|' read -r file include expect; do
    cp "$scratch/$file" "$scratch/$file.orig"
    printf '%s\n' "$include" >>"$scratch/$file"
    if out=$(run); then
      echo "self-test: not caught: $include in $file" >&2
      failed=1
    elif ! grep -qF "$file" <<<"$out" || ! grep -qF "$expect" <<<"$out"; then
      echo "self-test: caught, but not named: $include in $file; the check said: $out" >&2
      failed=1
    else
      echo "caught: $out"
    fi
    mv "$scratch/$file.orig" "$scratch/$file"
  done <<'CASES'
board/BoardGrid.cpp|#include "ui/BoardDialog.h"|ui/BoardDialog.h
diagram/Composer.h|#include "position/PositionFile.h"|position/PositionFile.h
position/Position.h|#include "board/BoardGrid.h"|board/BoardGrid.h
diagram/Sheet.cpp|#include "pipeline/DiagramSet.h"|pipeline/DiagramSet.h
picture/Picture.cpp|#include "board/BoardGrid.h"|board/BoardGrid.h
base/SafeFile.h|#include <QString>|QString
position/PositionFile.cpp|#include <QWidget>|QWidget
diagram/Composer.cpp|#include <QtWidgets/QLabel>|QtWidgets/QLabel
render/RenderMain.cpp|#include "platform/WinApp.h"|platform/WinApp.h
serve/ServeMain.cpp|#include "ui/BoardDialog.h"|ui/BoardDialog.h
platform/Dialog.cpp|#include "ui/BoardDialog.h"|ui/BoardDialog.h
CASES
  exit $failed
fi

is_widget_header() {  # NAME: a header of Qt's widgets module?
  local name=$1
  case $name in
    QtWidgets/* | QtWidgets) return 0 ;;
  esac
  if [ -n "$widgets" ]; then
    [ -e "$widgets/$name" ]
  else
    # Without Qt's folder to look in, the usual suspects.
    [[ $name =~ ^Q(Widget|Dialog|Application|PushButton|MessageBox|Menu|ListWidget|LineEdit|FileDialog|Label|Style)$ ]]
  fi
}

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$root/$layer" ] || continue
  core=0
  [[ " $core_layers " == *" $layer "* ]] && core=1
  while IFS= read -r file; do
    rel=${file#"$root"/}
    lineno=0
    while IFS= read -r line; do
      lineno=$((lineno + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
      kind=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
      if [ "$kind" = '"' ] && [[ $name == */* ]]; then
        target=${name%%/*}
        if [ -n "${allowed[$target]+x}" ] && [[ " ${allowed[$layer]} " != *" $target "* ]]; then
          echo "$rel:$lineno: $layer/ may not include $name (a $target/ header; $layer/ stands on: ${allowed[$layer]})"
          status=1
        fi
      elif [ "$kind" = '<' ]; then
        if [ "$layer" = base ] && [[ $name =~ ^Q ]]; then
          echo "$rel:$lineno: base/ may not include <$name> (base/ uses nothing of Qt)"
          status=1
        elif [ $core = 1 ] && is_widget_header "$name"; then
          echo "$rel:$lineno: $layer/ may not include <$name> (a widget header; the core runs without a display)"
          status=1
        fi
      fi
    done <"$file"
  done < <(find "$root/$layer" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done
exit $status
