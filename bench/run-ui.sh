#!/usr/bin/env bash
# Window benchmark: builds what it needs, generates a company of 50 headers
# and one of HEADERS headers (500,000 by default) under $BUILD_DIR once, and
# runs qkvtbom-bench-ui on them. Extra arguments go to the benchmark
# (--runs N, --sqlite3 PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR=${BUILD_DIR:-build}
HEADERS=${HEADERS:-500000}

command -v sqlite3 >/dev/null || { echo "run-ui.sh: the sqlite3 shell is missing (apt-get install sqlite3)" >&2; exit 1; }
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target qkvtbom-demo-data qkvtbom-bench-ui

make_data() { # folder headers
  if [ "$(cat "$1/headers" 2>/dev/null)" != "$2" ] || [ ! -f "$1/A01.sqlite" ]; then
    rm -rf "$1"
    "$BUILD_DIR/bin/qkvtbom-demo-data" "$1" --headers "$2"
    echo "$2" > "$1/headers"
  fi
}
make_data "$BUILD_DIR/bench-ui-small" 50
make_data "$BUILD_DIR/bench-ui-large" "$HEADERS"
exec "$BUILD_DIR/bin/qkvtbom-bench-ui" --small "$BUILD_DIR/bench-ui-small" --large "$BUILD_DIR/bench-ui-large" "$@"
