#!/usr/bin/env bash
# Times HQChart's formula engine (npm's hqchart, ScriptIndexConsole in node) beside the
# engine on the default formulas MACD, KDJ, RSI and BOLL over the same bars, in one run.
# Both figures are wall-clock times: Google Benchmark's "Time" column and node's own.
#
#   bench/peers/hqchart.sh [BUILD_DIR]      (default: build; RUNS=10 evaluations in node)
set -euo pipefail
source "$(dirname "$0")/peers-common.sh"

install_package hqchart hqchart/src/jscommon/umychart.node/umychart.node.js
build_peer_bench "$scratch/peer_bench"
"$scratch/peer_bench" --write-bars "$scratch/bars.csv"
OSTREL_FORMULA_DIR="$root/data/formulas" "$scratch/peer_bench" --benchmark_min_time=1
node "$root/bench/peers/hqchart-bench.js" "$scratch/node_modules/hqchart" "$scratch/bars.csv" "$root/data/formulas" "${RUNS:-10}"
