#!/usr/bin/env bash
# SQL Server path benchmark: the query tool against bsqldb through the TDS
# test server, on a company of HEADERS headers (500,000 by default) generated
# into $BUILD_DIR/bench-data once. Extra arguments go to the benchmark
# (--runs N, --bsqldb PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/common/prepare.sh
bench_need bsqldb freetds-bin
bench_build qkvtbom-sql qkvtbom-tds-testserver qkvtbom-bench-sqlserver
bench_data "$BUILD_DIR/bench-data" "$HEADERS"
exec "$BUILD_DIR/bin/qkvtbom-bench-sqlserver" --data "$BUILD_DIR/bench-data" "$@"
