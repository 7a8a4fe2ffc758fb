#!/bin/bash
# Plays the demo session in a fresh sample design directory of the build tree,
# with the add-in installed as a user installs it: registered by regsvr32 in the
# build's own Wine prefix. That is the shipped 32-bit DLL where the build is a
# 32-bit one; a 64-bit host can only load the build's own 64-bit DLL.
set -euo pipefail
build=$(cd "$1" && pwd)
product="$(dirname "$build")/i686-product/bin/VantikToolSX.DLL"
if i686-w64-mingw32-objdump -f "$build/bin/refhost.exe" 2>/dev/null | grep -q 'file format pei-i386' &&
    [[ -f "$product" ]]; then
    addin=$product
else
    addin="$build/bin/VantikToolSX.DLL"
fi
echo "registering $addin"
"$build/wine-run" regsvr32 /s "Z:${addin//\//\\}" || { echo "regsvr32 could not register $addin" >&2; exit 1; }
design="$build/demo/board"
rm -rf "$build/demo"
mkdir -p "$design"
unset TLK_SX_XPROBE_DIR
exec xvfb-run -a "$build/wine-run" "$build/bin/refhost.exe" demo "Z:${design//\//\\}"
