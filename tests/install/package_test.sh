#!/usr/bin/env bash
# Builds the Debian package of the build tree and checks its file list and its
# dependency line.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || fail "cpack: $(cat "$scratch/cpack.log")"
shopt -s nullglob
packages=("$scratch"/ostrel_*.deb)
[ ${#packages[@]} -eq 1 ] || fail "expected one ostrel_*.deb, found: $(ls "$scratch")"
deb=${packages[0]}

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/ostrel ./usr/bin/ostrel-cli ./usr/bin/ostrel-server ./usr/bin/ostrel-update \
    ./usr/share/ostrel/Skin/Default/biaoji.png ./usr/share/applications/ostrel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/ostrel.svg ./usr/share/man/man1/ostrel.1.gz \
    ./usr/share/man/man1/ostrel-cli.1.gz ./usr/share/man/man1/ostrel-server.1.gz \
    ./usr/share/doc/ostrel/copyright; do
  grep -qx -- "$path" <<<"$files" || fail "$path missing from the package"
done
formulas=$(grep -c '^\./usr/share/ostrel/formulas/.*\.fml$' <<<"$files" || true)
sources=$(find "$(dirname "$0")/../../data/formulas" -name '*.fml' | wc -l)
[ "$formulas" -eq "$sources" ] || fail "$formulas formulas packaged, $sources in the sources"
# Only the installed layout: no test, benchmark or build-tree file.
unexpected=$(grep -v -e '^\./usr/bin/ostrel' -e '^\./usr/share/ostrel/' -e '^\./usr/share/applications/' \
  -e '^\./usr/share/icons/' -e '^\./usr/share/man/' -e '^\./usr/share/doc/ostrel/copyright$' -e '/$' <<<"$files" || true)
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
# Taken from the programs by dpkg-shlibdeps, versioned; and the run-time pieces named by hand.
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for package in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 zlib1g qt6-qpa-plugins fonts-wqy-zenhei; do
  grep -qxF -- "$package" <<<"$names" || fail "$package not in Depends: $depends"
done
grep -qE "libc6 \(>= [0-9.]+\)" <<<"$depends" || fail "libc6 without a version: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = ostrel ] || fail "package name"
echo "$(basename "$deb"): Depends: $depends"
