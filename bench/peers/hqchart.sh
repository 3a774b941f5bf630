#!/usr/bin/env bash
# Times HQChart's formula engine (npm's hqchart, ScriptIndexConsole in node) beside the
# engine on the default formulas MACD, KDJ, RSI and BOLL over the same bars, in one run.
# The package goes into a scratch folder under the build directory, never committed.
#
#   bench/peers/hqchart.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch="$build/peers"
jobs=${JOBS:-2}
mkdir -p "$scratch"

if [ ! -f "$scratch/node_modules/hqchart/src/jscommon/umychart.node/umychart.node.js" ]; then
  (cd "$scratch" && npm install --ignore-scripts --no-audit --no-fund --no-save hqchart >/dev/null) || {
    echo "hqchart.sh: npm's hqchart package could not be installed" >&2
    exit 1
  }
fi

cmake --build "$build" --target ostrel_formula -j "$jobs" >/dev/null
c++ -std=c++20 -O2 -DNDEBUG -I"$root/src" "$root/bench/peers/PeerBench.cpp" \
  "$build/src/formula/libostrel_formula.a" "$build/src/market/libostrel_market.a" \
  "$build/src/platform/libostrel_platform.a" -ltinyxml2 -lz -lbenchmark -lpthread -o "$scratch/peer_bench"

"$scratch/peer_bench" --write-bars "$scratch/bars.csv"
OSTREL_FORMULA_DIR="$root/data/formulas" "$scratch/peer_bench" --benchmark_min_time=1
node "$root/bench/peers/hqchart-bench.js" "$scratch/node_modules/hqchart" "$scratch/bars.csv" "$root/data/formulas" "${RUNS:-10}"
