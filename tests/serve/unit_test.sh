#!/usr/bin/env bash
# The server's systemd unit, written by cmake/ServiceUnit.cmake as an
# installation writes it, for the server the build made:
#
#   unit_test.sh CMAKE SOURCE_DIR SERVER
#
# checks it with systemd-analyze verify (which loads the unit offline and
# needs no running systemd), and that ExecStart names SERVER even when its
# path holds a space and a '%'. Exits 77 (skipped) only when
# systemd-analyze is not installed.
set -uo pipefail
CMAKE=$1 SOURCE=$2 SERVER=$3
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is missing (scripts/deps.sh test installs systemd)"
  exit 77
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zelvanto-unit.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
status=0
for folder in plain "with space%and percent"; do
  mkdir -p "$WORK/$folder"
  ln -s "$SERVER" "$WORK/$folder/zelvanto-serve"
  unit="$WORK/$folder/zelvanto-serve.service"
  "$CMAKE" -DTEMPLATE="$SOURCE/res/systemd/zelvanto-serve.service.in" -DPROGRAM="$WORK/$folder/zelvanto-serve" \
    -DOUT="$unit" -P "$SOURCE/cmake/ServiceUnit.cmake" || { echo "FAIL: cannot write the unit"; exit 1; }
  # systemd says every problem on standard error, and fails only for some.
  if out=$(systemd-analyze verify "$unit" 2>&1) && [ -z "$out" ]; then
    echo "PASS: systemd-analyze verify ($folder)"
  else
    echo "FAIL: systemd-analyze verify ($folder):"
    echo "$out"
    status=1
  fi
  # The path quoted as one word, its '%' doubled so that systemd does not
  # read it as a specifier.
  said=$(grep '^ExecStart=' "$unit")
  expected_path=${folder//%/%%}
  if [[ $said == "ExecStart=\"$WORK/$expected_path/zelvanto-serve\" --listen 127.0.0.1:8080 --cache-mb 64" ]]; then
    echo "PASS: ExecStart names the server ($folder)"
  else
    echo "FAIL: ExecStart: $said"
    status=1
  fi
done
exit $status
