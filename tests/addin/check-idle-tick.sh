#!/bin/bash
# Runs one idle poll tick under Wine's relay log and counts, between the
# probe's two markers, the calls that ask the file system about a file and
# those that open one. An idle tick asks about the two exchange files, opens
# nothing and allocates nothing.
#   check-idle-tick.sh WINE_RUN PROBE_EXE EXCHANGE_DIRECTORY
set -euo pipefail
wine_run=$1 probe=$2 exchange=$3
mkdir -p "$exchange"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
output=$(WINEDEBUG=+relay "$wine_run" "$probe" "Z:${exchange//\//\\}" 2>"$log")
echo "$output"

# From the return of the first marker's call to the call of the second.
tick=$(awk '/Call KERNEL32.OutputDebugStringA\(.*idle-tick-begin/ {begin = 1; next}
            begin && !inside && /Ret  KERNEL32.OutputDebugStringA/ {inside = 1; next}
            inside && /Call KERNEL32.OutputDebugStringA\(.*idle-tick-end/ {exit}
            inside' "$log")
[[ -n $tick ]] || { echo "FAIL: the markers of the tick were not found in the relay log"; exit 1; }
queries=$(grep -cE ':Call ntdll\.Nt(QueryAttributesFile|QueryFullAttributesFile|QueryDirectoryFile|QueryInformationFile)\(' <<<"$tick" || true)
opens=$(grep -cE ':Call ntdll\.Nt(CreateFile|OpenFile)\(' <<<"$tick" || true)
echo "file-system queries: $queries, opens: $opens"
allocations=$(sed -n "s/^allocations: //p" <<<"$output" | tr -d "\r")
status=0
(( queries <= 2 )) || { echo "FAIL: an idle tick asks the file system more than twice"; status=1; }
(( opens == 0 )) || { echo "FAIL: an idle tick opens a file"; status=1; }
[[ $allocations == 0 ]] || { echo "FAIL: an idle tick allocates ($allocations)"; status=1; }
exit $status
