#!/bin/bash
# Runs one idle poll tick under Wine's relay log and looks, on the tick's own
# thread between the probe's two markers, at what it asks of the system. An
# idle tick asks the file system about the two exchange files (once each),
# kills its timer and sets the next one, and opens and allocates nothing. Each
# of those is required, not only bounded: a tick that leaves early does none
# of that work and must not pass.
#   check-idle-tick.sh WINE_RUN PROBE_EXE EXCHANGE_DIRECTORY
set -euo pipefail
wine_run=$1 probe=$2 exchange=$3
mkdir -p "$exchange"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
output=$(WINEDEBUG=+relay "$wine_run" "$probe" "Z:${exchange//\//\\}" 2>"$log")
echo "$output"

# From the return of the first marker's call to the call of the second, on the
# thread that made them: Wine's own threads log their calls in between.
tick=$(awk '/:Call KERNEL32\.OutputDebugStringA\(.*idle-tick-begin/ {
                thread = substr($0, 1, index($0, ":")); begin = 1; next }
            begin && index($0, thread) != 1 {next}
            begin && !inside && /:Ret  KERNEL32\.OutputDebugStringA/ {inside = 1; next}
            inside && /:Call KERNEL32\.OutputDebugStringA\(.*idle-tick-end/ {exit}
            inside' "$log")
grep -q ':Call KERNEL32\.OutputDebugStringA(.*idle-tick-end' "$log" ||
    { echo "FAIL: the markers of the tick were not found in the relay log"; exit 1; }

# Each query with the path it was made for: the relay log gives the query's
# arguments as pointers only, so the name is the one the path conversion just
# before it was handed.
queried=$(awk '/:Call ntdll\.RtlDosPathNameToNtPathName_U\(/ {
                   path = $0; sub(/^[^"]*"/, "", path); sub(/".*$/, "", path); next }
               /:Call ntdll\.Nt(QueryAttributesFile|QueryFullAttributesFile|QueryDirectoryFile|QueryInformationFile)\(/ {
                   print (path == "" ? "(no path)" : path); path = "" }' <<<"$tick")
queries=$(grep -c . <<<"$queried" || true)
opens=$(grep -cE ':Call ntdll\.Nt(CreateFile|OpenFile)\(' <<<"$tick" || true)
timer_calls=$(grep -oE ':Call user32\.(KillTimer|SetTimer)\(' <<<"$tick" | sed 's/^:Call user32\.//; s/($//' | paste -sd' ' || true)
killed=$(sed -n 's/.*:Call user32\.KillTimer([0-9a-fA-F]*,\([0-9a-fA-F]*\)).*/\1/p' <<<"$tick" | head -n 1)
armed=$(sed -n "s/^armed timer: //p" <<<"$output" | tr -d "\r")
allocations=$(sed -n "s/^allocations: //p" <<<"$output" | tr -d "\r")
echo "file-system queries: $queries (${queried//$'\n'/, }), opens: $opens, timer calls: ${timer_calls:-none}"

status=0
expected=$(printf '%s\n' ly_to_sx_pipe sx_to_ly_pipe)
[[ $(sed 's/.*\\\\//' <<<"$queried" | sort) == "$expected" && $queries == 2 ]] ||
    { echo "FAIL: an idle tick asks the file system about each exchange file once, and about nothing else"; status=1; }
(( opens == 0 )) || { echo "FAIL: an idle tick opens a file"; status=1; }
[[ $timer_calls == "KillTimer SetTimer" ]] ||
    { echo "FAIL: an idle tick kills its timer, then sets the next one, once each"; status=1; }
[[ -n $armed && -n $killed ]] && (( 16#$killed == 16#$armed )) ||
    { echo "FAIL: the tick killed timer ${killed:-none}, not the armed one (${armed:-unknown})"; status=1; }
[[ $allocations == 0 ]] || { echo "FAIL: an idle tick allocates (${allocations:-unknown})"; status=1; }
exit $status
