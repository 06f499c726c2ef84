#!/usr/bin/env bash
# Search-condition benchmark: builds what it needs, generates a company of
# HEADERS headers (500,000 by default) into $BUILD_DIR/bench-data once, and
# runs qkvtbom-bench-engine on it. Extra arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/common/prepare.sh
bench_need sqlite3 sqlite3
bench_build qkvtbom-bench-engine
bench_data "$BUILD_DIR/bench-data" "$HEADERS"
exec "$BUILD_DIR/bin/qkvtbom-bench-engine" --data "$BUILD_DIR/bench-data" "$@"
