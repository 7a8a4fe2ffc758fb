#!/bin/bash
# Runs the stress programs against the installed add-in in fresh design
# directories of the build tree; fails when any of them counted a loss or a
# double application.
#   tools/stress.sh BUILD_TREE MESSAGES BURST
# MESSAGES: incoming messages per writer kind; BURST: layout selections sent
# one every 30 ms.
set -euo pipefail
build=$(cd "$1" && pwd)
"$(dirname "$0")/register-addin" "$build"
unset TLK_SX_XPROBE_DIR TLK_ENABLE_VANTIK_LOG
# No display: a message box, which no stress round expects, answers at once.
unset DISPLAY
windows() { echo "Z:${1//\//\\}"; }

design="$build/stress/incoming/board"
rm -rf "$build/stress/incoming"
mkdir -p "$design"
"$build/wine-run" "$build/bin/vantik_incoming_stress.exe" --simulator "$(windows "$build/simulator/vantik_sxsim.exe")" \
    --messages "$2" --burst "$3" "$(windows "$design")"
