#!/usr/bin/env bash
# Installs the build into a scratch prefix (DESTDIR) and runs the installed programs with
# HOME and the XDG folders in a scratch folder: ostrel-server --demo serves its installed
# formula set, ostrel-cli sync stores the market and the formulas under the XDG data
# folder, and ostrel-cli formula --name MACD computes from there.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
prefix=$scratch/root/usr
for program in ostrel ostrel-cli ostrel-server; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done
# The updater is the client's helper, never a command of its own.
[ -x "$prefix/libexec/ostrel/ostrel-update" ] || fail "libexec/ostrel/ostrel-update not installed"
[ ! -e "$prefix/bin/ostrel-update" ] || fail "ostrel-update installed as a command"
[ -d "$prefix/share/ostrel/formulas" ] || fail "share/ostrel/formulas not installed"
[ -f "$prefix/share/ostrel/Skin/Default/biaoji.png" ] || fail "the skin images are not installed"

export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
cd "$scratch"

# A server that finds no formula set refuses to start and says where it looked.
if "$prefix/bin/ostrel-server" --formulas-dir "$scratch/none" --quote-port 0 --data-dir "$scratch/market" \
    2>"$scratch/refused.log"; then
  fail "ostrel-server started without a formula set"
fi
grep -q -- "--no-formulas" "$scratch/refused.log" || fail "no hint at --no-formulas: $(cat "$scratch/refused.log")"

"$prefix/bin/ostrel-server" --demo --stocks 30 --seed 7 --data-dir "$scratch/market" --quote-port 0 \
  2>"$scratch/server.log" &
server_pid=$!
port=
for _ in $(seq 1 300); do
  port=$(sed -n 's/.*quote protocol on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$scratch/server.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "ostrel-server ended: $(cat "$scratch/server.log")"
  sleep 0.1
done
[ -n "$port" ] || fail "ostrel-server did not start: $(cat "$scratch/server.log")"

"$prefix/bin/ostrel-cli" sync --host 127.0.0.1 --port "$port" --stocks 600000 >"$scratch/sync.log" 2>&1 ||
  fail "ostrel-cli sync: $(cat "$scratch/sync.log")"
root=$XDG_DATA_HOME/ostrel/hqdata
for file in codelist.dat formula.dat day/sh600000.day; do
  [ -s "$root/$file" ] || fail "$file not under the XDG data folder: $(ls -R "$scratch/home")"
done
# Nothing is written beside the installed programs.
[ -z "$(find "$scratch/root" -name hqdata -o -name run.ini)" ] || fail "data written into the install prefix"

"$prefix/bin/ostrel-cli" formula --stock 600000 --name MACD >"$scratch/macd.csv" 2>"$scratch/macd.log" ||
  fail "ostrel-cli formula --name MACD: $(cat "$scratch/macd.log")"
head -1 "$scratch/macd.csv" | grep -q "DIF" || fail "no MACD columns: $(head -3 "$scratch/macd.csv")"
[ "$(wc -l <"$scratch/macd.csv")" -gt 30 ] || fail "too few MACD rows: $(wc -l <"$scratch/macd.csv")"
echo "installed programs: formulas served and found, data under $root"
