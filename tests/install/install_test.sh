#!/usr/bin/env bash
# The desktop installation, as a user gets it from cmake --install:
#
#   install_test.sh CMAKE BUILD_DIR PROGRAM_FOLDER SOURCE_DIR VERSION
#
# installs BUILD_DIR into a fresh prefix and checks that the program folder
# arrives whole (every file the build lays in PROGRAM_FOLDER, and nothing
# strewn elsewhere), that bin/ links to it, that the menu entry and metadata
# validate, that the installed renderer draws exactly what the built one
# draws and writes its diagrams beside itself, and that installing again
# keeps what the user changed.
#
# Installing rewrites BUILD_DIR/install_manifest.txt; the manifest of the
# user's own installation is put back afterwards.
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 CMAKE BUILD_DIR PROGRAM_FOLDER SOURCE_DIR VERSION" >&2
  exit 2
fi
CMAKE=$1 BUILD=$2 BUILT=$3 SOURCE=$4 VERSION=$5
ID=org.zelvanto.zelvanto

passed=0
failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
check() { # check "what" command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else
    fail "$what"
    return 1
  fi
}
summary() { # the script's status: whether every check passed
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

for tool in desktop-file-validate appstreamcli compare identify sha256sum realpath systemd-analyze; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    fail "tool '$tool' is missing (scripts/deps.sh test installs it)"
    summary
    exit
  fi
done

WORK=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/zelvanto-install.XXXXXX")")
MANIFEST="$BUILD/install_manifest.txt"
[ -f "$MANIFEST" ] && cp -p "$MANIFEST" "$WORK/manifest.saved"
cleanup() {
  if [ -f "$WORK/manifest.saved" ]; then
    cp -p "$WORK/manifest.saved" "$MANIFEST"
  else
    rm -f "$MANIFEST"
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# A space in the prefix, as in many a home folder: the menu entry must quote it.
PREFIX="$WORK/my prefix"
APP="$PREFIX/lib/zelvanto"
unset DESTDIR
install_into_prefix() {
  if ! "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log"
    return 1
  fi
}
check "cmake --install into a fresh prefix" install_into_prefix || { summary; exit; }

# --- the layout ---------------------------------------------------------------
# Every file of the built program folder (but the diagrams a user made there)
# in the installed one, and the rest only where a desktop looks for it.
files_in() { (cd "$1" && find . \( -type f -o -type l \) ! -name 'vesk[0-9][0-9][0-9][0-9].png' | sort); }
{
  files_in "$BUILT" | sed 's|^\./|./lib/zelvanto/|'
  printf '%s\n' ./lib/zelvanto/.bundled.sha256 ./bin/zelvanto ./bin/zelvanto-render ./bin/zelvanto-serve \
    ./share/zelvanto/zelvanto-serve.service \
    "./share/applications/$ID.desktop" "./share/metainfo/$ID.metainfo.xml" \
    "./share/icons/hicolor/16x16/apps/$ID.png" "./share/icons/hicolor/32x32/apps/$ID.png" \
    "./share/icons/hicolor/48x48/apps/$ID.png"
} | sort >"$WORK/expected.txt"
files_in "$PREFIX" >"$WORK/installed.txt"
same_files() {
  diff -u --label "expected (build folder)" --label installed "$WORK/expected.txt" "$WORK/installed.txt"
}
check "the installed files are the build folder's program folder, its links, menu entry, metadata and icons" same_files

links_to_program() { # the bin/ link is relative and resolves to the program in the program folder
  local link="$PREFIX/bin/$1"
  [ -L "$link" ] && [[ "$(readlink "$link")" != /* ]] \
    && [ "$(realpath "$link")" = "$APP/$1" ] && [ -x "$APP/$1" ] && [ ! -L "$APP/$1" ]
}
check "bin/zelvanto is a relative link to the program folder's program" links_to_program zelvanto
check "bin/zelvanto-render is a relative link to the program folder's renderer" links_to_program zelvanto-render
check "bin/zelvanto-serve is a relative link to the program folder's server" links_to_program zelvanto-serve
unit_starts_installed_server() {
  grep -qxF "ExecStart=\"$APP/zelvanto-serve\" --listen 127.0.0.1:8080 --cache-mb 64" \
    "$PREFIX/share/zelvanto/zelvanto-serve.service"
}
check "the server's unit starts the installed server" unit_starts_installed_server
unit_verifies() { # systemd reads the unit offline, the installed server included, and has nothing to say
  local said
  said=$(systemd-analyze verify "$PREFIX/share/zelvanto/zelvanto-serve.service" 2>&1) && [ -z "$said" ] \
    || { echo "$said"; return 1; }
}
check "systemd-analyze verify accepts the installed unit" unit_verifies

icon_size() { [ "$(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/$1x$1/apps/$ID.png")" = "$1x$1" ]; }
for size in 16 32 48; do
  check "the ${size}x$size icon is $size pixels square" icon_size "$size"
done

# --- the menu entry and its metadata --------------------------------------------
DESKTOP="$PREFIX/share/applications/$ID.desktop"
METAINFO="$PREFIX/share/metainfo/$ID.metainfo.xml"
quiet_success() { # the command succeeds and says nothing
  local out
  out=$("$@" 2>&1)
  local status=$?
  [ -n "$out" ] && echo "$out"
  [ "$status" -eq 0 ] && [ -z "$out" ]
}
check "desktop-file-validate finds nothing to say about the menu entry" quiet_success desktop-file-validate "$DESKTOP"
# The launcher may not have ~/.local/bin on its PATH: the entry names the
# program by the absolute path it was installed at, quoted for the space.
check "the menu entry starts the installed program by its path" \
  grep -qxF "Exec=\"$APP/zelvanto\"" "$DESKTOP"
check "the menu entry is shown only while the program is there" grep -qxF "TryExec=$APP/zelvanto" "$DESKTOP"
check "the menu entry names the installed icon" grep -qxF "Icon=$ID" "$DESKTOP"

no_complaints() { # appstreamcli succeeds with no error or warning
  local out
  out=$("$@" 2>&1)
  local status=$?
  if [ "$status" -ne 0 ] || grep -qE '^ *[EW]: ' <<<"$out"; then
    echo "$out"
    return 1
  fi
}
check "appstreamcli validates the metadata without errors or warnings" \
  no_complaints appstreamcli validate --no-net "$METAINFO"
# The whole tree: the metadata's launchable is the menu entry installed.
check "appstreamcli validates the installed tree without errors or warnings" \
  no_complaints appstreamcli validate-tree --no-net "$PREFIX"
check "the metadata's id is the one that names the files" grep -qF "<id>$ID</id>" "$METAINFO"
check "the metadata lists this version ($VERSION) as a release" grep -qF "<release version=\"$VERSION\"" "$METAINFO"

# --- the installed renderer ---------------------------------------------------------
# From a folder of its own, so that nothing can be found by being at hand.
mkdir -p "$WORK/elsewhere"
cd "$WORK/elsewhere" || { fail "cannot enter $WORK/elsewhere"; summary; exit; }
same_pixels() { # two PNG files decode to the same pixels
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1)
  [ "$differing" = 0 ] || { echo "  $1 and $2: $differing"; return 1; }
}
render_built() { "$BUILT/zelvanto-render" -o "$WORK/built.png" "$BUILT/examples/hirate.txt" >/dev/null; }
render_installed() { "$PREFIX/bin/zelvanto-render" -o "$WORK/installed.png" "$APP/examples/hirate.txt" >/dev/null; }
check "the built renderer draws the example position" render_built || { summary; exit; }
check "the installed renderer, started through bin/, draws the installed example position" render_installed
check "its diagram has the built renderer's pixels" same_pixels "$WORK/built.png" "$WORK/installed.png"

beside_program() { # without -o the diagram lands in the program folder
  local said
  said=$("$PREFIX/bin/zelvanto-render" "$APP/examples/hirate.txt") || return 1
  [ "$said" = "$APP/vesk0000.png" ] && [ -f "$APP/vesk0000.png" ] \
    && [ -z "$(ls -A "$WORK/elsewhere")" ] && [ -z "$(find "$PREFIX/bin" -name 'vesk*')" ]
}
check "without -o the installed renderer writes vesk0000.png beside itself" beside_program
check "that diagram has the built renderer's pixels too" same_pixels "$WORK/built.png" "$APP/vesk0000.png"

# --- installing again ---------------------------------------------------------------
# The user's own board, a picture they added, an example they deleted, and a
# picture as an earlier version installed it (different bytes, recorded as
# installed).
cp "$WORK/built.png" "$APP/board.png"
cp "$SOURCE/res/image/△歩.PNG" "$APP/image/自作.PNG"
rm "$APP/examples/hirate.txt"
cp "$SOURCE/res/image/△金.PNG" "$APP/image/▲金.PNG"
grep -vF '  image/▲金.PNG' "$APP/.bundled.sha256" >"$WORK/record"
(cd "$APP" && sha256sum image/▲金.PNG) >>"$WORK/record"
cp "$WORK/record" "$APP/.bundled.sha256"
check "installing again over the user's changes succeeds" install_into_prefix || { summary; exit; }
check "installing again keeps the user's own board" cmp -s "$WORK/built.png" "$APP/board.png"
check "installing again keeps the user's own picture" cmp -s "$SOURCE/res/image/△歩.PNG" "$APP/image/自作.PNG"
check "installing again brings back a deleted bundled file" cmp -s "$SOURCE/res/examples/hirate.txt" "$APP/examples/hirate.txt"
check "installing again updates a bundled picture the user did not change" \
  cmp -s "$SOURCE/res/image/▲金.PNG" "$APP/image/▲金.PNG"
check "installing again leaves the user's diagrams" test -f "$APP/vesk0000.png"
check "installing again says which file it kept" grep -qF "Keeping your own: $APP/board.png" "$WORK/install.log"

summary
