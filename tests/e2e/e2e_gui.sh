#!/usr/bin/env bash
# End-to-end test of the real program: a private Xvfb, real input through
# xdotool, and checks on the files the program writes.
#
#   e2e_gui.sh PROGRAM_FOLDER
#
# PROGRAM_FOLDER holds the zelvanto executable, board.png and image/. Every
# scenario runs a fresh copy of it in a folder of its own, because the program
# reads and writes beside its own executable.
#
# Environment: E2E_SCREENSHOT=FILE saves a picture of the main window with a
# few pieces laid out; E2E_KEEP=1 keeps the work folder for a look afterwards.
#
# Every wait is bounded, so a program that hangs or a window that never shows
# fails the check instead of hanging the test.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1/zelvanto" ]; then
  echo "usage: $0 PROGRAM_FOLDER (with the zelvanto executable in it)" >&2
  exit 2
fi
PROG_SRC=$(realpath "$1")
HERE=$(dirname "$(realpath "$0")")

# Texts inside windows (a message box's, a list's items) are read through the
# accessibility bus, which lives on a session bus: a private one, ended with
# this script.
if [ -z "${ZELVANTO_E2E_PRIVATE_BUS:-}" ] && command -v dbus-run-session >/dev/null 2>&1; then
  export ZELVANTO_E2E_PRIVATE_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

passed=0
failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
check() { # check "what" command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
note() { echo "  .. $*"; }

for tool in Xvfb xdotool xdpyinfo xclip import convert compare identify iconv realpath timeout \
  dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: tool '$tool' is missing (scripts/deps.sh installs it)"
    echo "0 passed, 1 failed"
    exit 1
  fi
done

WORK=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/zelvanto-e2e.XXXXXX")")
XVFB_PID=""
APP_PID=""
WATCHDOG_PID=""
A11Y_PID=""

cleanup() {
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null
    sleep 0.2
    kill -9 "$APP_PID" 2>/dev/null
  fi
  [ -n "$A11Y_PID" ] && kill "$A11Y_PID" 2>/dev/null
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "${E2E_KEEP:-}" = "1" ]; then
    echo "work folder kept: $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- the X server ------------------------------------------------------------
# -displayfd lets the server pick a display nobody uses and tell us which.
# -noreset: without it the server resets when its last client leaves (the
# readiness probe below), and a program connecting then is refused.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$WORK/display" ]; then
  echo "FAIL: Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
  echo "0 passed, 1 failed"
  exit 1
fi
export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
for _ in $(seq 100); do
  timeout 5 xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
if ! timeout 5 xdpyinfo >/dev/null 2>&1; then
  echo "FAIL: Xvfb on $DISPLAY does not answer"
  echo "0 passed, 1 failed"
  exit 1
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately </dev/null >"$WORK/atspi.log" 2>&1 &
A11Y_PID=$!

# Should this script be killed outright (a runner's time limit), nothing else
# ends the server and the program: this watcher does.
(
  trap '' INT TERM HUP
  while kill -0 $$ 2>/dev/null; do sleep 1; done
  [ -s "$WORK/app.pid" ] && kill -9 "$(cat "$WORK/app.pid")" 2>/dev/null
  kill "$XVFB_PID" "$A11Y_PID" 2>/dev/null
) </dev/null >/dev/null 2>&1 &
WATCHDOG_PID=$!

export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# --- small tools ---------------------------------------------------------------
xdo() { timeout 10 xdotool "$@"; }

# poll SECONDS command...: true as soon as the command succeeds.
poll() {
  local tenths=$(($1 * 10))
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# The visible window whose caption is exactly $1 (printed), if there is one.
window_by_caption() {
  local wid
  for wid in $(xdo search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[.[\*^$()+?{|]/\\&/g')\$" 2>/dev/null); do
    if [ "$(xdo getwindowname "$wid" 2>/dev/null)" = "$1" ]; then
      echo "$wid"
      return 0
    fi
  done
  return 1
}
has_window() { window_by_caption "$1" >/dev/null; }
no_window() { ! window_by_caption "$1" >/dev/null; }

# wait_window CAPTION VAR: waits up to 10 s; sets VAR to the window id.
wait_window() {
  local wid=""
  poll 10 has_window "$1" && wid=$(window_by_caption "$1")
  printf -v "$2" '%s' "$wid"
  [ -n "$wid" ]
}

# The visible top-level windows of the running program other than the main one.
other_windows() {
  local wid
  for wid in $(xdo search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
    [ "$wid" != "$MAIN" ] && echo "$wid"
  done
}
has_other_window() { [ -n "$(other_windows)" ]; }
no_other_window() { [ -z "$(other_windows)" ]; }

# geometry WID PREFIX: sets PREFIX_X, _Y, _W, _H.
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdo getwindowgeometry --shell "$1")"
  printf -v "${2}_X" '%s' "$X"
  printf -v "${2}_Y" '%s' "$Y"
  printf -v "${2}_W" '%s' "$WIDTH"
  printf -v "${2}_H" '%s' "$HEIGHT"
}

# Controls are laid out in dialog units, which depend on the font; the main
# template is 207 × 251 units and the piece list's 114 × 300, so a point in
# units maps proportionally onto the window as it turned out.
du_x() { echo $(($2 + ($1 * $3 + $4 / 2) / $4)); } # du origin width units
click_du() { # WID templW templH dux duy
  local g_X g_Y g_W g_H
  geometry "$1" g
  local x y
  x=$(du_x "$4" "$g_X" "$g_W" "$2")
  y=$(du_x "$5" "$g_Y" "$g_H" "$3")
  xdo mousemove "$x" "$y" click 1
}
# Centres of the main window's controls.
click_main() { click_du "$MAIN" 207 251 "$1" "$2"; }
click_square() { click_main $((13 + 20 * $1 + 10)) $((19 + 20 * $2 + 10)); }
click_create() { click_main $((111 + 20)) $((228 + 8)); }
click_save() { click_main $((7 + 17)) $((228 + 8)); }
click_load() { click_main $((41 + 17)) $((228 + 8)); }
click_clear() { click_main $((76 + 17)) $((228 + 8)); }

# The pointer rests outside every window, so no control is drawn hovered.
park_pointer() { xdo mousemove 1 1; }

# shoot FILE: the whole screen once it has stopped changing (the program may
# still be repainting after a dialog closed).
shoot() {
  local i
  timeout 10 import -window root "$1.prev.png" 2>/dev/null
  for ((i = 0; i < 20; i++)); do
    sleep 0.15
    timeout 10 import -window root "$1" 2>/dev/null
    if [ "$(compare -metric AE "$1" "$1.prev.png" null: 2>&1)" = "0" ]; then
      rm -f "$1.prev.png"
      return 0
    fi
    mv "$1" "$1.prev.png"
  done
  mv "$1.prev.png" "$1"
}

# crop_du SHOT OUT templW templH dux duy duw duh inset: the screen area of a
# rectangle given in the main window's dialog units, shrunk by inset pixels on
# every side (rounding may put the true edge a pixel off).
crop_du() {
  local shot=$1 out=$2 tw=$3 th=$4 dx=$5 dy=$6 dw=$7 dh=$8 inset=$9
  local g_X g_Y g_W g_H
  geometry "$MAIN" g
  local x0 y0 x1 y1
  x0=$(($(du_x "$dx" "$g_X" "$g_W" "$tw") + inset))
  y0=$(($(du_x "$dy" "$g_Y" "$g_H" "$th") + inset))
  x1=$(($(du_x $((dx + dw)) "$g_X" "$g_W" "$tw") - inset))
  y1=$(($(du_x $((dy + dh)) "$g_Y" "$g_H" "$th") - inset))
  convert "$shot" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$out"
}
crop_square() { crop_du "$1" "$2" 207 251 $((13 + 20 * $3)) $((19 + 20 * $4)) 20 20 3; }
# The whole grid of squares (the group box's inside, no other control).
crop_grid() { crop_du "$1" "$2" 207 251 13 19 180 180 0; }

same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
# contains BIG SMALL: SMALL appears pixel for pixel somewhere inside BIG.
contains() {
  local r
  r=$(compare -metric AE -subimage-search "$1" "$2" null: 2>&1 | head -1)
  [ "${r%% *}" = "0" ]
}
# region_is DIAGRAM X Y PICTURE: the diagram's 12 × 12 area at X, Y equals PICTURE.
region_is() {
  convert "$1" -crop "12x12+$2+$3" +repage "$WORK/region.png" && same_pixels "$WORK/region.png" "$4"
}

# --- the clipboard ---------------------------------------------------------------
# Item views copy the current item's text on ctrl+c. A sentinel goes in first so a stale text is never
# taken for a fresh one.
CLIP=""
clip_changed() {
  CLIP=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) && [ "$CLIP" != "$SENTINEL" ]
}
copy_from() { # WID: focus it, press ctrl+c, leave the text in CLIP
  SENTINEL="e2e-sentinel-$RANDOM$RANDOM"
  printf '%s' "$SENTINEL" | timeout 5 xclip -selection clipboard -i >/dev/null 2>&1
  CLIP=""
  xdo windowfocus --sync "$1" >/dev/null 2>&1
  xdo key --clearmodifiers ctrl+c
  poll 5 clip_changed || { CLIP=""; return 1; }
}

# --- the program -------------------------------------------------------------------
# start_app NAME: a fresh copy of the program in WORK/NAME/prog, run from an
# empty working folder WORK/NAME/cwd; sets COPY, CWD, APP_PID and MAIN.
start_app() {
  local dir="$WORK/$1"
  COPY="$dir/prog"
  CWD="$dir/cwd"
  mkdir -p "$COPY" "$CWD"
  # Only what the program ships with: a build folder may hold diagrams of
  # an earlier run, which would change the numbering.
  cp -a "$PROG_SRC/zelvanto" "$PROG_SRC/board.png" "$PROG_SRC/image" "$COPY/"
  (cd "$CWD" && exec "$COPY/zelvanto") >"$dir/app.log" 2>&1 &
  APP_PID=$!
  echo "$APP_PID" >"$WORK/app.pid"
  MAIN=""
  if wait_window "Zelvanto Ver 0.00" MAIN; then
    xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
    return 0
  fi
  fail "$1: main window 'Zelvanto Ver 0.00' did not appear ($(tail -3 "$dir/app.log"))"
  return 1
}

app_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

# stop_app: Escape on the main window; sets APP_STATUS (empty if still running,
# in which case the program is killed).
stop_app() {
  APP_STATUS=""
  if kill -0 "$APP_PID" 2>/dev/null; then
    xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
    xdo key Escape
    if poll 10 app_gone; then
      wait "$APP_PID"
      APP_STATUS=$?
    else
      kill -9 "$APP_PID" 2>/dev/null
      wait "$APP_PID" 2>/dev/null
    fi
  else
    wait "$APP_PID" 2>/dev/null
    APP_STATUS=$?
  fi
  APP_PID=""
  : >"$WORK/app.pid"
}

a11y() { timeout 15 /usr/bin/python3 "$HERE/a11y.py" "$@" 2>>"$WORK/a11y.log"; }

# choose_piece COLUMN ROW NAME: click the square, pick NAME in the list with
# the arrow keys, OK with Return.
choose_piece() {
  local column=$1 row=$2 name=$3 sel
  click_square "$column" "$row"
  if ! wait_window "駒を選んでください" sel; then
    note "piece list did not open for square ($column, $row)"
    return 1
  fi
  # A click near the top puts the focus in the list.
  click_du "$sel" 114 300 57 12
  xdo windowfocus --sync "$sel" >/dev/null 2>&1
  # Typed CJK characters are unreliable with synthetic input (the keyboard
  # is remapped under the program's feet), so: find the row, walk to it.
  local index
  index=$(a11y items "駒を選んでください" | grep -n -x -F "$name" | head -1 | cut -d: -f1)
  xdo key Home
  if [ -n "$index" ] && [ "$index" -gt 1 ]; then
    xdo key --delay 30 $(printf 'Down %.0s' $(seq $((index - 1))))
  fi
  copy_from "$sel"
  if [ "$CLIP" != "$name" ]; then
    note "list row $index is '$CLIP', walking the list instead"
    xdo key Home
    local i
    for ((i = 0; i < 40; i++)); do
      copy_from "$sel"
      [ "$CLIP" = "$name" ] && break
      xdo key Down
    done
  fi
  if [ "$CLIP" != "$name" ]; then
    note "could not select '$name' in the list"
    xdo key Escape
    return 1
  fi
  xdo key Return
  poll 10 no_window "駒を選んでください"
}

# create_diagram: press 画像作成 and read the message box: sets BOX_CAPTION,
# BOX_TEXT (empty when no box appeared). Closes the box with Return.
create_diagram() {
  BOX_CAPTION=""
  BOX_TEXT=""
  click_create
  local box=""
  poll 10 has_other_window && box=$(other_windows | head -1)
  [ -n "$box" ] || return 1
  BOX_CAPTION=$(xdo getwindowname "$box")
  # The accessibility tree may lag the window by a moment.
  local i
  for ((i = 0; i < 20; i++)); do
    BOX_TEXT=$(a11y labels "$BOX_CAPTION")
    [ -n "$BOX_TEXT" ] && break
    sleep 0.2
  done
  xdo windowfocus --sync "$box" >/dev/null 2>&1
  xdo key Return
  poll 10 no_other_window
}

listing() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort); }

# ==================================================================================
echo "== 1. start and Escape"
if start_app s1; then
  check "1: main window caption is exactly 'Zelvanto Ver 0.00'" test "$(xdo getwindowname "$MAIN")" = "Zelvanto Ver 0.00"
  before=$(listing "$COPY")
  sleep 0.5
  stop_app
  check "1: Escape ends the program with status 0 (got '${APP_STATUS}')" test "$APP_STATUS" = "0"
  check "1: nothing written in the program folder" test "$(listing "$COPY")" = "$before"
  check "1: nothing written in the working folder" test -z "$(ls -A "$CWD")"
fi

# ==================================================================================
echo "== 2. two diagrams of the start-up board"
if start_app s2; then
  create_diagram
  check "2: first message box captioned 'zelvanto' (got '$BOX_CAPTION')" test "$BOX_CAPTION" = "zelvanto"
  check "2: first message box names its file: '$BOX_TEXT'" test "$BOX_TEXT" = "画像ファイルを出力しました : $COPY/vesk0000.png"
  check "2: vesk0000.png written" test -f "$COPY/vesk0000.png"
  create_diagram
  check "2: second message box captioned 'zelvanto' (got '$BOX_CAPTION')" test "$BOX_CAPTION" = "zelvanto"
  check "2: second message box names its file: '$BOX_TEXT'" test "$BOX_TEXT" = "画像ファイルを出力しました : $COPY/vesk0001.png"
  check "2: vesk0001.png written" test -f "$COPY/vesk0001.png"
  if [ -f "$COPY/vesk0000.png" ] && [ -f "$COPY/vesk0001.png" ]; then
    check "2: the two diagrams have the same pixels" same_pixels "$COPY/vesk0000.png" "$COPY/vesk0001.png"
    check "2: diagram is 122x120 like board.png" test "$(identify -format '%wx%h' "$COPY/vesk0000.png")" = "122x120"
    check "2: blank square (0,0) and (8,8) drawn at their places" \
      eval 'region_is "$COPY/vesk0000.png" 2 10 "$COPY/image/空白.PNG" && region_is "$COPY/vesk0000.png" 98 106 "$COPY/image/空白.PNG"'
  fi
  check "2: only the two diagrams were added, nothing in the working folder" \
    test "$(ls "$COPY" | LC_ALL=C sort | tr '\n' ' ')" = "board.png image vesk0000.png vesk0001.png zelvanto " -a -z "$(ls -A "$CWD")"
  stop_app
  check "2: program ends with status 0" test "$APP_STATUS" = "0"
fi

# ==================================================================================
echo "== 3. lay out a piece, diagram, clear"
if start_app s3; then
  park_pointer
  shoot "$WORK/s3-start.png"
  crop_grid "$WORK/s3-start.png" "$WORK/s3-grid-start.png"
  crop_square "$WORK/s3-start.png" "$WORK/s3-sq-start.png" 2 6
  check "3: start-up square (2,6) shows the blank picture" contains "$WORK/s3-sq-start.png" "$COPY/image/空白.PNG"

  check "3: '▲歩.PNG' chosen for square (2,6)" choose_piece 2 6 "▲歩.PNG"
  park_pointer
  shoot "$WORK/s3-piece.png"
  crop_square "$WORK/s3-piece.png" "$WORK/s3-sq-piece.png" 2 6
  check "3: square (2,6) shows ▲歩.PNG" contains "$WORK/s3-sq-piece.png" "$COPY/image/▲歩.PNG"
  crop_square "$WORK/s3-piece.png" "$WORK/s3-sq-other.png" 3 6
  check "3: neighbour square (3,6) still blank" contains "$WORK/s3-sq-other.png" "$COPY/image/空白.PNG"

  create_diagram
  check "3: diagram vesk0000.png written" test -f "$COPY/vesk0000.png"
  if [ -f "$COPY/vesk0000.png" ]; then
    check "3: diagram area at (26,82) is ▲歩.PNG" region_is "$COPY/vesk0000.png" 26 82 "$COPY/image/▲歩.PNG"
    check "3: diagram area at (38,82), square (3,6), is blank" region_is "$COPY/vesk0000.png" 38 82 "$COPY/image/空白.PNG"
  fi

  click_clear
  park_pointer
  shoot "$WORK/s3-clear.png"
  crop_grid "$WORK/s3-clear.png" "$WORK/s3-grid-clear.png"
  crop_square "$WORK/s3-clear.png" "$WORK/s3-sq-clear.png" 2 6
  check "3: after クリア square (2,6) shows the blank picture" contains "$WORK/s3-sq-clear.png" "$COPY/image/空白.PNG"
  check "3: after クリア all 81 squares look as at start-up" same_pixels "$WORK/s3-grid-clear.png" "$WORK/s3-grid-start.png"
  create_diagram
  if [ -f "$COPY/vesk0001.png" ]; then
    check "3: diagram after クリア has the blank picture at (26,82)" region_is "$COPY/vesk0001.png" 26 82 "$COPY/image/空白.PNG"
  else
    fail "3: diagram after クリア not written"
  fi
  stop_app
fi

# ==================================================================================
echo "== 4. save, clear, load"
# save_or_load BUTTON PATH: the file dialog gets a typed full path.
file_dialog() {
  "$1"
  local dlg=""
  poll 10 has_other_window && dlg=$(other_windows | head -1)
  if [ -z "$dlg" ]; then
    note "no file dialog appeared"
    return 1
  fi
  sleep 0.3
  xdo windowfocus --sync "$dlg" >/dev/null 2>&1
  xdo key --clearmodifiers ctrl+a
  xdo type --delay 20 "$2"
  sleep 0.3
  xdo key Return
  # The name field's completer may take the first Return for itself.
  if ! poll 3 no_other_window; then
    xdo windowfocus --sync "$dlg" >/dev/null 2>&1 && xdo key Return
    poll 5 no_other_window
  fi
}
if start_app s4; then
  POS="$WORK/s4/saved position.txt"
  ok=1
  choose_piece 2 6 "▲歩.PNG" || ok=0
  choose_piece 4 0 "△玉.PNG" || ok=0
  choose_piece 8 8 "▲龍.PNG" || ok=0
  check "4: three pieces laid out" test "$ok" = 1
  if [ -n "${E2E_SCREENSHOT:-}" ]; then
    park_pointer
    shoot "$WORK/s4-shot.png"
    geometry "$MAIN" m
    convert "$WORK/s4-shot.png" -crop "${m_W}x${m_H}+${m_X}+${m_Y}" +repage "$E2E_SCREENSHOT" &&
      note "screenshot written to $E2E_SCREENSHOT"
  fi
  check "4: 保存 through the file dialog closes it" file_dialog click_save "$POS"
  # The dialog closes before the program writes: the file may follow it.
  check "4: position file written" poll 5 test -f "$POS"
  if [ -f "$POS" ]; then
    lines=$(tr -cd '\n' <"$POS" | wc -c)
    crlf=$(grep -c $'\r$' "$POS")
    check "4: position file has 81 lines, each ending CR LF (LF $lines, CR LF $crlf, last byte LF)" \
      test "$lines" = 81 -a "$crlf" = 81 -a "$(tail -c 1 "$POS" | od -An -tx1 | tr -d ' ')" = 0a
    check "4: no CR other than before LF" test "$(tr -cd '\r' <"$POS" | wc -c)" = 81
    # The names are written in CP932 when they all fit, as these do.
    expected=$(for ((n = 0; n < 81; n++)); do
      case $n in 56) echo "▲歩.PNG" ;; 4) echo "△玉.PNG" ;; 80) echo "▲龍.PNG" ;; *) echo "空白.PNG" ;; esac
    done)
    decoded=$(iconv -f CP932 -t UTF-8 "$POS" 2>/dev/null | tr -d '\r')
    check "4: position file holds the names row by row in CP932" test "$decoded" = "$expected"
  fi
  click_clear
  create_diagram
  if [ -f "$COPY/vesk0000.png" ]; then
    check "4: diagram after クリア has no pieces" \
      eval 'region_is "$COPY/vesk0000.png" 26 82 "$COPY/image/空白.PNG" && region_is "$COPY/vesk0000.png" 50 10 "$COPY/image/空白.PNG"'
  else
    fail "4: diagram after クリア not written"
  fi
  check "4: 読み込み through the file dialog closes it" file_dialog click_load "$POS"
  park_pointer
  shoot "$WORK/s4-loaded.png"
  crop_square "$WORK/s4-loaded.png" "$WORK/s4-sq.png" 4 0
  check "4: after loading, square (4,0) shows △玉.PNG" contains "$WORK/s4-sq.png" "$COPY/image/△玉.PNG"
  create_diagram
  if [ -f "$COPY/vesk0001.png" ]; then
    check "4: loaded board's diagram: ▲歩 at (26,82), △玉 at (50,10), ▲龍 at (98,106), blank at (2,10)" \
      eval 'region_is "$COPY/vesk0001.png" 26 82 "$COPY/image/▲歩.PNG" &&
            region_is "$COPY/vesk0001.png" 50 10 "$COPY/image/△玉.PNG" &&
            region_is "$COPY/vesk0001.png" 98 106 "$COPY/image/▲龍.PNG" &&
            region_is "$COPY/vesk0001.png" 2 10 "$COPY/image/空白.PNG"'
    # The headless renderer reads the same file and must draw the same
    # pixels as the dialog did.
    if [ -x "$PROG_SRC/zelvanto-render" ]; then
      check "4: zelvanto-render draws the saved position with the dialog's pixels" \
        eval '"$PROG_SRC/zelvanto-render" --dir "$COPY" -o "$WORK/s4-render.png" "$POS" >/dev/null &&
              same_pixels "$WORK/s4-render.png" "$COPY/vesk0001.png"'
    fi
  else
    fail "4: diagram after 読み込み not written"
  fi
  stop_app
  check "4: program ends with status 0" test "$APP_STATUS" = "0"
fi

# ==================================================================================
echo "== 5. About box from the system menu"
if start_app s5; then
  geometry "$MAIN" m
  # Just inside the left edge, outside the group box and every control.
  xdo mousemove $((m_X + 2)) $((m_Y + m_H / 2)) click 3
  sleep 0.5
  xdo type --delay 50 a
  ABOUT=""
  if wait_window "バージョン情報 Zelvanto" ABOUT; then
    pass "5: About box 'バージョン情報 Zelvanto' opened from the background's menu"
    xdo windowfocus --sync "$ABOUT" >/dev/null 2>&1
    xdo key Escape
    check "5: Escape closes the About box" poll 10 no_window "バージョン情報 Zelvanto"
    check "5: main window still there" has_window "Zelvanto Ver 0.00"
    check "5: program still running" kill -0 "$APP_PID"
  else
    fail "5: About box 'バージョン情報 Zelvanto' did not open"
  fi
  stop_app
  check "5: program ends with status 0" test "$APP_STATUS" = "0"
fi

# ==================================================================================
echo "== 6. paste a position, make its diagram, copy the diagram"
# The clipboard's picture, once the program serves one.
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null && [ -s "$1" ]; }
if start_app s6; then
  # The map is read at each paste, so it may come after start-up.
  cp -a "$PROG_SRC/pieces.map" "$COPY/"
  SFEN6="ln1g1g1nl/1r1sk2b1/pppp1pspp/4p1p2/9/2P1P4/PP1P1PPPP/1BG4R1/LN1SKGSNL b - 1"
  printf '%s' "$SFEN6" | timeout 5 xclip -selection clipboard -i >/dev/null 2>&1
  xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
  xdo key --clearmodifiers ctrl+v
  check "6: Ctrl+V shows no message" eval '! poll 1 has_other_window'
  create_diagram
  check "6: 画像作成 after the paste names its file: '$BOX_TEXT'" \
    test "$BOX_TEXT" = "画像ファイルを出力しました : $COPY/vesk0000.png"
  if [ -f "$COPY/vesk0000.png" ]; then
    check "6: the pasted position's diagram has the pixels zelvanto-render draws for the SFEN" \
      eval '"$PROG_SRC/zelvanto-render" --dir "$COPY" --sfen "$SFEN6" -o "$WORK/s6-render.png" >/dev/null &&
            same_pixels "$WORK/s6-render.png" "$COPY/vesk0000.png"'
    check "6: ▲角 on 8八 is drawn at (14,94)" region_is "$COPY/vesk0000.png" 14 94 "$COPY/image/▲角.PNG"
    printf '%s' "e2e-sentinel" | timeout 5 xclip -selection clipboard -i >/dev/null 2>&1
    xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
    xdo key --clearmodifiers ctrl+c
    check "6: Ctrl+C puts an image/png on the clipboard" poll 5 clip_png "$WORK/s6-clip.png"
    check "6: the clipboard's picture is byte for byte vesk0000.png" cmp -s "$WORK/s6-clip.png" "$COPY/vesk0000.png"
    check "6: Ctrl+C shows no message and writes no file" eval '! poll 1 has_other_window &&
      test "$(ls "$COPY" | LC_ALL=C sort | tr "\n" " ")" = "board.png image pieces.map vesk0000.png zelvanto "'
  else
    fail "6: no diagram written after the paste"
  fi
  stop_app
  check "6: program ends with status 0" test "$APP_STATUS" = "0"
fi

# ==================================================================================
echo "== 7. paste a game with pieces in hand, export its sheet (Ctrl+E), compare with the renderer"
# Windows of the program other than the main one and the export window.
windows_beyond_export() {
  local wid
  for wid in $(other_windows); do [ "$wid" != "$EXPORT" ] && echo "$wid"; done
}
no_window_beyond_export() { [ -z "$(windows_beyond_export)" ]; }
if start_app s7; then
  # The map names the pasted game's pieces; the book style's face is in fonts/.
  cp -a "$PROG_SRC/pieces.map" "$PROG_SRC/fonts" "$COPY/"
  printf '%s\n' "先手：青山" "後手：黒田" "手合割：平手" "手数----指手---------消費時間--" \
    "   1 ７六歩(77)" "   2 ３四歩(33)" "   3 ２二角成(88)" "   4 同　銀(31)" >"$WORK/s7.kif"
  timeout 5 xclip -selection clipboard -i <"$WORK/s7.kif" >/dev/null 2>&1
  xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
  xdo key --clearmodifiers ctrl+v
  if poll 5 has_other_window; then
    box=$(other_windows | head -1)
    check "7: the paste says the hands are not on the board" \
      test "$(a11y labels "$(xdo getwindowname "$box")")" = "持ち駒は盤面に表示されません"
    xdo windowfocus --sync "$box" >/dev/null 2>&1
    xdo key Return
    poll 5 no_other_window
  else
    fail "7: the paste of a game with pieces in hand showed no message"
  fi
  xdo windowfocus --sync "$MAIN" >/dev/null 2>&1
  xdo key --clearmodifiers ctrl+e
  EXPORT=""
  if wait_window "図面の書き出し" EXPORT; then
    xdo windowfocus --sync "$EXPORT" >/dev/null 2>&1
    # 持駒: 先手のみ (one down from 両方); 説明: 自動 (one down from なし).
    xdo key --clearmodifiers alt+h Down alt+c Down
    sleep 0.3
    xdo key --clearmodifiers alt+a
    dlg=""
    poll 10 eval '[ -n "$(windows_beyond_export)" ]' && dlg=$(windows_beyond_export | head -1)
    if [ -n "$dlg" ]; then
      sleep 0.3
      xdo windowfocus --sync "$dlg" >/dev/null 2>&1
      xdo key --clearmodifiers ctrl+a
      xdo type --delay 20 "$WORK/s7-sheet.png"
      sleep 0.3
      xdo key Return
      if ! poll 3 no_window_beyond_export; then
        xdo windowfocus --sync "$dlg" >/dev/null 2>&1 && xdo key Return
        poll 5 no_window_beyond_export
      fi
      check "7: 保存 wrote the sheet" poll 5 test -s "$WORK/s7-sheet.png"
      check "7: the sheet is byte for byte what zelvanto-render writes for the game" \
        eval '"$PROG_SRC/zelvanto-render" --style book --hands-black --caption-auto -o "$WORK/s7-render.png" "$WORK/s7.kif" >/dev/null &&
              cmp -s "$WORK/s7-render.png" "$WORK/s7-sheet.png"'
    else
      fail "7: 保存 opened no file dialog"
    fi
    if [ -n "${E2E_EXPORT_SCREENSHOT:-}" ]; then
      park_pointer
      shoot "$WORK/s7-shot.png"
      geometry "$EXPORT" e
      convert "$WORK/s7-shot.png" -crop "${e_W}x${e_H}+${e_X}+${e_Y}" +repage "$E2E_EXPORT_SCREENSHOT"
    fi
    xdo windowfocus --sync "$EXPORT" >/dev/null 2>&1
    xdo key Escape
    check "7: Escape closes the export window" poll 5 no_other_window
  else
    fail "7: Ctrl+E opened no window '図面の書き出し'"
  fi
  stop_app
  check "7: program ends with status 0" test "$APP_STATUS" = "0"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
