#!/usr/bin/env bash
# Browse benchmark: the browse statement through Query against the sqlite3
# shell, on a company of HEADERS headers (500,000 by default) generated into
# $BUILD_DIR/bench-data once. Extra arguments go to the benchmark
# (--runs N, --sqlite3 PATH, --peer-pragmas SQL).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/common/prepare.sh
bench_need sqlite3 sqlite3
bench_build qkvtbom-bench-browse
bench_data "$BUILD_DIR/bench-data" "$HEADERS"
exec "$BUILD_DIR/bin/qkvtbom-bench-browse" --data "$BUILD_DIR/bench-data" "$@"
