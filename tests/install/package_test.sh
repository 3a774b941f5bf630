#!/usr/bin/env bash
# Builds the Debian packages of the build tree and checks them as a distribution would:
# the four packages and their file lists, their dependency lines (the server's pulls no Qt,
# checked through the whole dependency tree where apt knows the archive), and, when lintian
# is installed, that lintian finds no error or warning in any of them.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || fail "cpack: $(cat "$scratch/cpack.log")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
declare -A deb=(
  [ostrel]=$scratch/ostrel_${version}_$arch.deb
  [ostrel-cli]=$scratch/ostrel-cli_${version}_$arch.deb
  [ostrel-server]=$scratch/ostrel-server_${version}_$arch.deb
  [ostrel-data]=$scratch/ostrel-data_${version}_all.deb
)
for package in "${!deb[@]}"; do
  [ -f "${deb[$package]}" ] || fail "no $(basename "${deb[$package]}"): $(ls "$scratch")"
  [ "$(dpkg-deb -f "${deb[$package]}" Package)" = "$package" ] || fail "${deb[$package]} is not $package"
done
[ "$(find "$scratch" -maxdepth 1 -name '*.deb' | wc -l)" -eq 4 ] || fail "more than four packages: $(ls "$scratch")"

# Every file of each package, and nothing else (directories aside).
files_of() { dpkg-deb -c "${deb[$1]}" | awk '{print $6}' | grep -v '/$' | sort; }
expect_files() {
  local package=$1 pattern=$2 expected
  shift 2
  for expected in "$@" ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.gz; do
    grep -qx -- "$expected" <<<"$(files_of "$package")" || fail "$expected missing from $package"
  done
  local unexpected
  unexpected=$(grep -vE "^($pattern|\./usr/share/doc/$package/(copyright|changelog\.gz))$" <<<"$(files_of "$package")" || true)
  [ -z "$unexpected" ] || fail "unexpected files in $package: $unexpected"
}
icons=()
for size in 16 32 48 64 128 256; do icons+=("./usr/share/icons/hicolor/${size}x${size}/apps/ostrel.png"); done
expect_files ostrel '\./usr/bin/ostrel|\./usr/libexec/ostrel/ostrel-update|\./usr/share/applications/ostrel\.desktop|\./usr/share/metainfo/[A-Za-z.]+\.metainfo\.xml|\./usr/share/icons/hicolor/[0-9x]+/apps/ostrel\.png|\./usr/share/icons/hicolor/scalable/apps/ostrel\.svg|\./usr/share/man/man1/ostrel\.1\.gz' \
  ./usr/bin/ostrel ./usr/libexec/ostrel/ostrel-update ./usr/share/applications/ostrel.desktop \
  ./usr/share/icons/hicolor/scalable/apps/ostrel.svg "${icons[@]}" ./usr/share/man/man1/ostrel.1.gz
files_of ostrel | grep -qE '^\./usr/share/metainfo/.+\.metainfo\.xml$' || fail "no AppStream metainfo in ostrel"
expect_files ostrel-cli '\./usr/bin/ostrel-cli|\./usr/share/man/man1/ostrel-cli\.1\.gz' \
  ./usr/bin/ostrel-cli ./usr/share/man/man1/ostrel-cli.1.gz
expect_files ostrel-server '\./usr/bin/ostrel-server|\./usr/share/man/man1/ostrel-server\.1\.gz' \
  ./usr/bin/ostrel-server ./usr/share/man/man1/ostrel-server.1.gz
expect_files ostrel-data '\./usr/share/ostrel/Skin/Default/[a-z_]+\.png|\./usr/share/ostrel/formulas/.+\.fml' \
  ./usr/share/ostrel/Skin/Default/biaoji.png
formulas=$(files_of ostrel-data | grep -c '^\./usr/share/ostrel/formulas/.*\.fml$' || true)
sources=$(find "$source_dir/data/formulas" -name '*.fml' | wc -l)
[ "$formulas" -eq "$sources" ] || fail "$formulas formulas packaged, $sources in the sources"

# Dependencies: taken from the programs by dpkg-shlibdeps, versioned; the data package by
# its exact version; the run-time pieces named by hand.
names_in() { dpkg-deb -f "${deb[$1]}" "$2" | tr ',|' '\n\n' | awk 'NF {print $1}'; }
expect_depends() {
  local package=$1 name
  shift
  for name in "$@"; do
    grep -qxF -- "$name" <<<"$(names_in "$package" Depends)" ||
      fail "$name not in the Depends of $package: $(dpkg-deb -f "${deb[$package]}" Depends)"
  done
  dpkg-deb -f "${deb[$package]}" Depends | grep -qF "ostrel-data (= $version)" ||
    fail "$package does not depend on its own version of ostrel-data: $(dpkg-deb -f "${deb[$package]}" Depends)"
}
expect_depends ostrel libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libqt6webenginewidgets6 zlib1g fonts-wqy-zenhei
expect_depends ostrel-cli libc6 libqt6gui6 fonts-wqy-zenhei
expect_depends ostrel-server libc6 libsodium23 zlib1g
dpkg-deb -f "${deb[ostrel]}" Depends | grep -qE "libc6 \(>= [0-9.]+\)" || fail "libc6 without a version"
grep -qxF qt6-wayland <<<"$(names_in ostrel Recommends)" || fail "ostrel does not recommend qt6-wayland"
[ -z "$(dpkg-deb -f "${deb[ostrel-data]}" Depends)" ] || fail "ostrel-data depends on something"
[ "$(dpkg-deb -f "${deb[ostrel-data]}" Architecture)" = all ] || fail "ostrel-data is not for all architectures"

# The server and everything its dependencies pull in: no Qt library at all. Each name of
# its Depends must exist in the archive apt knows, and so must the client's hand-written ones.
server_depends=$(names_in ostrel-server Depends | grep -vx ostrel-data)
if grep -qi qt <<<"$server_depends"; then fail "ostrel-server depends on Qt: $server_depends"; fi
if apt-cache show libc6 >/dev/null 2>&1; then
  for name in $server_depends fonts-wqy-zenhei qt6-wayland fonts-arphic-uming fonts-liberation2 fonts-dejavu-core; do
    apt-cache show "$name" >/dev/null 2>&1 || fail "$name is not a package of this distribution"
  done
  # shellcheck disable=SC2086
  tree=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $server_depends | grep -v '^ ' | sort -u)
  qt=$(grep -i 'qt' <<<"$tree" || true)
  [ -z "$qt" ] || fail "the server's dependencies pull in $qt"
  echo "ostrel-server pulls in $(wc -l <<<"$tree") packages, none of Qt"
fi

if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning --no-tag-display-limit "${deb[@]}" >"$scratch/lintian.log" 2>&1; then
    fail "lintian: $(cat "$scratch/lintian.log")"
  fi
  echo "lintian: no error or warning in the four packages"
else
  echo "lintian is not installed: the packages are not linted"
fi
for package in ostrel ostrel-cli ostrel-server ostrel-data; do
  echo "$(basename "${deb[$package]}"): Depends: $(dpkg-deb -f "${deb[$package]}" Depends)"
done
