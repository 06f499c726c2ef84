#!/usr/bin/env bash
# ./run starts the program on build/demo-data and leaves the user's settings
# file byte for byte as it was. The file names a server on a closed port: had
# ./run used it, error boxes would show instead of the BOM window alone.
# Usage: run_leaves_settings.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

conf="$work/config/qkvtbom/qkvtbom.conf"
mkdir -p "$(dirname "$conf")"
printf '[Connection]\nDbServer="127.0.0.1,1"\nDbLogin=clerk\nLoginTimeout=2\n\n[Display]\nShortDateFormat=yyyy/M/d\n' >"$conf"
cp -p "$conf" "$work/before"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" BUILD_DIR="$build"
unset QT_QPA_PLATFORM
# The X server takes a free display itself and names it when ready: xvfb-run
# -a picks one by looking for lock files, and two suites at once can both
# take the same one (the second then runs on the first's server and is refused).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
bash -c '
  "$1/run" >"$2/run.log" 2>&1 &
  pid=$!
  # ./run first checks the packages and the build: under a loaded suite
  # that alone can take many seconds. The wait ends as soon as the window shows.
  for _ in $(seq 600); do
    xwininfo -root -tree | grep -q "\"FQKVTBOM\"" && break
    sleep 0.1
  done
  sleep 1 # the first activation connects again: give a failure time to show
  xwininfo -root -tree >"$2/windows"
  kill "$pid"
  wait "$pid" || true
' _ "$src" "$work"

fail() {
  echo "FAIL: $*"
  cat "$work/windows" "$work/run.log" 2>/dev/null | head -40
  exit 1
}
grep -q '"FQKVTBOM"' "$work/windows" || fail "the BOM window did not show"
# Message boxes carry the program's title; the settings window its own.
! grep -q '"QKVTBOM"' "$work/windows" || fail "a message box showed"
! grep -q '連線設定' "$work/windows" || fail "the settings window showed"
cmp "$work/before" "$conf" || fail "the settings file changed"
[ "$(stat -c %Y "$work/before")" = "$(stat -c %Y "$conf")" ] || fail "the settings file was rewritten"
echo "ok: the BOM window on the demo data; settings file unchanged"
