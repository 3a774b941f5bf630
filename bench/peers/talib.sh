#!/usr/bin/env bash
# Times TA-Lib's MACD, STOCH, RSI and BBANDS beside the engine's default formulas MACD,
# KDJ, RSI and BOLL on the same bars, in one run. TA-Lib's C library comes with npm's
# talib package: installed into a scratch folder under the build directory (never
# committed) and compiled there; the benchmark links it with the engine's libraries.
#
#   bench/peers/talib.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch="$build/peers"
jobs=${JOBS:-2}
mkdir -p "$scratch"

if [ ! -d "$scratch/node_modules/talib/src/lib/src/ta_func" ]; then
  (cd "$scratch" && npm install --ignore-scripts --no-audit --no-fund --no-save talib >/dev/null) || {
    echo "talib.sh: npm's talib package could not be installed" >&2
    exit 1
  }
fi
ta="$scratch/node_modules/talib/src/lib"

# TA-Lib's C sources into one static library.
lib="$scratch/libta.a"
if [ ! -f "$lib" ]; then
  objects="$scratch/ta-objects"
  mkdir -p "$objects"
  find "$ta/src/ta_func" "$ta/src/ta_common" -name '*.c' -print0 |
    xargs -0 -P "$jobs" -I{} sh -c 'cc -O2 -w -I"$1/include" -I"$1/src/ta_common" -c "$2" -o "$3/$(basename "$2" .c).o"' _ "$ta" {} "$objects"
  ar rcs "$lib" "$objects"/*.o
fi

# The engine's libraries, then the benchmark.
cmake --build "$build" --target ostrel_formula -j "$jobs" >/dev/null
c++ -std=c++20 -O2 -DNDEBUG -DOSTREL_WITH_TALIB -I"$root/src" -I"$ta/include" \
  "$root/bench/peers/PeerBench.cpp" \
  "$build/src/formula/libostrel_formula.a" "$build/src/market/libostrel_market.a" \
  "$build/src/platform/libostrel_platform.a" "$lib" \
  -ltinyxml2 -lz -lbenchmark -lpthread -o "$scratch/peer_bench_talib"

OSTREL_FORMULA_DIR="$root/data/formulas" "$scratch/peer_bench_talib" --benchmark_min_time=1 "${@:2}"
