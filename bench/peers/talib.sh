#!/usr/bin/env bash
# Times TA-Lib's MACD, STOCH, RSI and BBANDS beside the engine's default formulas MACD,
# KDJ, RSI and BOLL on the same bars, in one run. TA-Lib's C library comes with npm's
# talib package, compiled here into the scratch folder.
#
#   bench/peers/talib.sh [BUILD_DIR] [benchmark options]      (default: build)
set -euo pipefail
source "$(dirname "$0")/peers-common.sh"

install_package talib talib/src/lib/src/ta_func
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

PEER_LIBS="$lib" build_peer_bench "$scratch/peer_bench_talib" -DOSTREL_WITH_TALIB -I"$ta/include"
OSTREL_FORMULA_DIR="$root/data/formulas" "$scratch/peer_bench_talib" --benchmark_min_time=1 "${@:2}"
