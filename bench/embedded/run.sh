#!/usr/bin/env bash
# Search-condition benchmark: builds what it needs, generates a company of
# HEADERS headers (500,000 by default) into $BUILD_DIR/bench-data once, and
# runs qkvtbom-bench-engine on it. Extra arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
BUILD_DIR=${BUILD_DIR:-build}
HEADERS=${HEADERS:-500000}
DATA="$BUILD_DIR/bench-data"

command -v sqlite3 >/dev/null || { echo "run.sh: the sqlite3 shell is missing (apt-get install sqlite3)" >&2; exit 1; }
[ -f "$BUILD_DIR/build.ninja" ] || [ -f "$BUILD_DIR/Makefile" ] || cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target qkvtbom-demo-data qkvtbom-bench-engine

if [ "$(cat "$DATA/headers" 2>/dev/null)" != "$HEADERS" ] || [ ! -f "$DATA/A01.sqlite" ]; then
  rm -rf "$DATA"
  "$BUILD_DIR/bin/qkvtbom-demo-data" "$DATA" --headers "$HEADERS"
  echo "$HEADERS" > "$DATA/headers"
fi
exec "$BUILD_DIR/bin/qkvtbom-bench-engine" --data "$DATA" "$@"
