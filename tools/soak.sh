#!/bin/bash
# Runs the soak program against the installed add-in in a fresh design
# directory of the build tree.
#   tools/soak.sh BUILD_TREE CYCLES TICKS
set -euo pipefail
build=$(cd "$1" && pwd)
"$(dirname "$0")/register-addin" "$build"
design="$build/soak/board"
rm -rf "$build/soak"
mkdir -p "$design"
unset TLK_SX_XPROBE_DIR TLK_ENABLE_VANTIK_LOG
# No display: a message box, which the soak never expects, answers at once
# instead of waiting for a click.
unset DISPLAY
exec "$build/wine-run" "$build/bin/vantik_soak.exe" --cycles "$2" --ticks "$3" "Z:${design//\//\\}"
