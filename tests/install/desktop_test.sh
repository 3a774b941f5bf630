#!/usr/bin/env bash
# The client's desktop files as the desktop's tools read them: the menu entry with
# desktop-file-validate, the AppStream metainfo of the build with appstreamcli. Skipped
# (exit 77) when neither tool is installed; scripts/setup installs both.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
ran=0
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$source_dir/packaging/ostrel.desktop"
  ran=1
fi
if command -v appstreamcli >/dev/null; then
  shopt -s nullglob
  metainfo=("$build"/*.metainfo.xml)
  [ ${#metainfo[@]} -eq 1 ] || { echo "FAIL: expected one metainfo file in $build" >&2; exit 1; }
  appstreamcli validate --no-net "${metainfo[0]}"
  ran=1
fi
[ "$ran" -eq 1 ] || { echo "neither desktop-file-validate nor appstreamcli is installed"; exit 77; }
