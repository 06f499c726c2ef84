#!/usr/bin/env bash
# SQL Server path benchmark: builds what it needs, generates a company of
# HEADERS headers (500,000 by default) into $BUILD_DIR/bench-data once, and
# runs qkvtbom-bench-sqlserver on it. Extra arguments go to the benchmark
# (--runs N, --bsqldb PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
BUILD_DIR=${BUILD_DIR:-build}
HEADERS=${HEADERS:-500000}
DATA="$BUILD_DIR/bench-data"

command -v bsqldb >/dev/null || { echo "run.sh: bsqldb is missing (apt-get install freetds-bin)" >&2; exit 1; }
[ -f "$BUILD_DIR/build.ninja" ] || [ -f "$BUILD_DIR/Makefile" ] || cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target qkvtbom-demo-data qkvtbom-sql qkvtbom-tds-testserver qkvtbom-bench-sqlserver

if [ "$(cat "$DATA/headers" 2>/dev/null)" != "$HEADERS" ] || [ ! -f "$DATA/A01.sqlite" ]; then
  rm -rf "$DATA"
  "$BUILD_DIR/bin/qkvtbom-demo-data" "$DATA" --headers "$HEADERS"
  echo "$HEADERS" > "$DATA/headers"
fi
exec "$BUILD_DIR/bin/qkvtbom-bench-sqlserver" --data "$DATA" "$@"
