#!/bin/bash
# Runs the stress programs against the installed add-in in fresh directories
# of the build tree; the counts come from the environment.
#   tools/stress.sh BUILD_TREE
set -euo pipefail
build=$(cd "$1" && pwd)
"$(dirname "$0")/register-addin" "$build"
work="$build/stress"
rm -rf "$work"
mkdir -p "$work"
unset TLK_SX_XPROBE_DIR TLK_ENABLE_VANTIK_LOG
# No display: the message box of a refused link start answers at once
# instead of waiting for a click.
unset DISPLAY
"$build/wine-run" "$build/bin/vantik_lock_stress.exe" \
    --processes "${STRESS_PROCESSES:-4}" --rounds "${STRESS_ROUNDS:-15}" --foreign "${STRESS_FOREIGN:-50}" \
    --cycles "${STRESS_CYCLES:-60}" --writer-entries "${STRESS_WRITER_ENTRIES:-300}" \
    --trials "${STRESS_TRIALS:-6}" "Z:${work//\//\\}\\lock"
