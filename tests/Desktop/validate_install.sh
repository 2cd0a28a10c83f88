#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks what the desktop reads there: the desktop entry
# (desktop-file-validate), the AppStream metainfo (appstreamcli validate --no-net), the icon in the hicolor
# theme as SVG and PNG, and that the entry names the installed program and icon.
# Usage: validate_install.sh <build folder>
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
share="$prefix/share"
entry="$share/applications/io.dovrek.Dovrek.desktop"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$share/metainfo/io.dovrek.Dovrek.metainfo.xml"
test -x "$prefix/bin/dovrek"
test -s "$share/icons/hicolor/scalable/apps/io.dovrek.Dovrek.svg"
for size in 16 24 32 48 64 128 256; do
  test -s "$share/icons/hicolor/${size}x${size}/apps/io.dovrek.Dovrek.png"
done
grep -qx 'Exec=dovrek' "$entry"
grep -qx 'Icon=io.dovrek.Dovrek' "$entry"
echo "installed entry, metainfo and icons are valid"
