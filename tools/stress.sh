#!/bin/bash
# Runs the stress programs against the installed add-in in fresh directories
# of the build tree; the counts come from the environment. Fails when any of
# them counted a fault.
#   tools/stress.sh BUILD_TREE
set -euo pipefail
build=$(cd "$1" && pwd)
"$(dirname "$0")/register-addin" "$build"
work="$build/stress"
rm -rf "$work"
mkdir -p "$work/incoming/board"
unset TLK_SX_XPROBE_DIR TLK_ENABLE_VANTIK_LOG
# No display: the message box of a refused link start answers at once
# instead of waiting for a click.
unset DISPLAY
windows() { echo "Z:${1//\//\\}"; }
"$build/wine-run" "$build/bin/vantik_lock_stress.exe" \
    --processes "${STRESS_PROCESSES:-4}" --rounds "${STRESS_ROUNDS:-15}" --foreign "${STRESS_FOREIGN:-50}" \
    --cycles "${STRESS_CYCLES:-60}" --writer-entries "${STRESS_WRITER_ENTRIES:-300}" \
    --trials "${STRESS_TRIALS:-6}" "$(windows "$work/lock")"
"$build/wine-run" "$build/bin/vantik_incoming_stress.exe" \
    --simulator "$(windows "$build/simulator/vantik_sxsim.exe")" \
    --messages "${STRESS_MESSAGES:-500}" --burst "${STRESS_BURST:-600}" "$(windows "$work/incoming/board")"
