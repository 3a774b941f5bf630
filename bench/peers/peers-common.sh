# Sourced by the peer scripts with the build directory as $1: the folders, npm packages
# installed into a scratch folder under the build directory (never committed), and the
# engine's side of the benchmark built against the build directory's libraries.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch="$build/peers"
jobs=${JOBS:-2}
mkdir -p "$scratch"

# install_package NAME FILE: npm's NAME into the scratch folder unless FILE (relative to
# its node_modules) is there already.
install_package() {
  [ -e "$scratch/node_modules/$2" ] && return 0
  (cd "$scratch" && npm install --ignore-scripts --no-audit --no-fund --no-save "$1" >/dev/null) || {
    echo "$(basename "$0"): npm's $1 package could not be installed" >&2
    exit 1
  }
}

# build_peer_bench OUTPUT [compiler arguments...]: PeerBench.cpp with the engine's
# libraries and whatever else the arguments add.
build_peer_bench() {
  local output=$1
  shift
  cmake --build "$build" --target ostrel_formula -j "$jobs" >/dev/null
  c++ -std=c++20 -O2 -DNDEBUG -I"$root/src" "$@" "$root/bench/peers/PeerBench.cpp" \
    "$build/src/formula/libostrel_formula.a" "$build/src/market/libostrel_market.a" \
    "$build/src/platform/libostrel_platform.a" ${PEER_LIBS:-} -ltinyxml2 -lz -lbenchmark -lpthread -o "$output"
}
