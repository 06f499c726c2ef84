#!/usr/bin/env bash
# Window benchmark: a company of 50 headers and one of HEADERS headers
# (500,000 by default), generated under $BUILD_DIR once. Extra arguments go
# to the benchmark (--runs N, --sqlite3 PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/common/prepare.sh
bench_need sqlite3 sqlite3
bench_build qkvtbom-bench-ui
bench_data "$BUILD_DIR/bench-ui-small" 50
bench_data "$BUILD_DIR/bench-ui-large" "$HEADERS"
exec "$BUILD_DIR/bin/qkvtbom-bench-ui" --small "$BUILD_DIR/bench-ui-small" --large "$BUILD_DIR/bench-ui-large" "$@"
