#!/bin/bash
# The package as an integrator gets it: tools/make-dist writes the zip into a
# scratch folder; it is unpacked and checked file by file, then installed into
# a fresh Wine prefix as INSTALL.txt tells: both DLLs registered with the
# regsvr32 of their bitness, the object created by its ProgID from a 32-bit and
# a 64-bit script host, the try-out host of each bitness run, the doctor run,
# and both DLLs unregistered again. Each step's output is checked.
#   check-dist.sh SOURCE_DIR PRODUCT_BUILD_DIR PRODUCT64_BUILD_DIR SCRATCH_DIR
set -euo pipefail
root=$1
build=$2
build64=$3
scratch=$4
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/output" "$scratch/unpacked"
zip=$("$root/tools/make-dist" --build "$build" --build64 "$build64" --output "$scratch/output" | tail -n 1)
[[ -f "$zip" ]] || fail "make-dist named no zip file: $zip"
[[ "$(dirname "$zip")" == "$(cd "$scratch/output" && pwd)" ]] || fail "the zip went to $(dirname "$zip")"

unzip -q "$zip" -d "$scratch/unpacked"
record=$(i686-w64-mingw32-windres -J coff -i "$build/bin/VantikToolSX.DLL" -O rc | sed -n 's/^ FILEVERSION \(.*\)$/\1/p')
version=$(tr -d ' ' <<<"$record" | tr ',' '.')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version record in the DLL: [$record]"
[[ "$(basename "$zip")" == "VantikToolSX-$version.zip" ]] || fail "zip named $(basename "$zip"), version $version"

folder=VantikToolSX-$version
files=$(cd "$scratch/unpacked" && find . -type f | sort)
expected=$(printf "./$folder/%s\n" INSTALL.txt CHANGELOG.md vantik-doctor.exe vantik_sxsim.exe \
    x86/VantikToolSX.DLL x86/vantik-tryout.exe x64/VantikToolSX.DLL x64/vantik-tryout.exe | sort)
[[ "$files" == "$expected" ]] || fail "the zip holds [$files], not [$expected]"
package=$scratch/unpacked/$folder

# Each program: its bitness, no symbols, the version record of this version.
while read -r program triple format; do
    header=$($triple-objdump -f "$package/$program")
    grep -q "file format $format\$" <<<"$header" || fail "$program is not $format: $header"
    grep -q "no symbols" <<<"$($triple-objdump -t "$package/$program")" || fail "$program carries symbols"
    programRecord=$($triple-windres -J coff -i "$package/$program" -O rc | sed -n 's/^ FILEVERSION \(.*\)$/\1/p')
    [[ "$programRecord" == "$record" ]] || fail "$program has the version record [$programRecord], not [$record]"
done <<'EOF'
x86/VantikToolSX.DLL i686-w64-mingw32 pei-i386
x86/vantik-tryout.exe i686-w64-mingw32 pei-i386
vantik-doctor.exe i686-w64-mingw32 pei-i386
vantik_sxsim.exe i686-w64-mingw32 pei-i386
x64/VantikToolSX.DLL x86_64-w64-mingw32 pei-x86-64
x64/vantik-tryout.exe x86_64-w64-mingw32 pei-x86-64
EOF
cmp -s "$package/x86/VantikToolSX.DLL" "$build/bin/VantikToolSX.DLL" || fail "the packed 32-bit DLL is not the shipped one"
cmp -s "$package/x64/VantikToolSX.DLL" "$build64/bin/VantikToolSX.DLL" || fail "the packed 64-bit DLL is not the shipped one"

# The texts are read on Windows: every line ends in CR LF.
for text in INSTALL.txt CHANGELOG.md; do
    [[ -s "$package/$text" ]] || fail "$text is empty"
    ! grep -q $'[^\r]$' "$package/$text" || fail "$text has a line without CR LF"
    ! grep -q $'^$' "$package/$text" || fail "$text has a line without CR LF"
done
install=$package/INSTALL.txt
grep -qF "VantikToolSX $version" "$install" || fail "INSTALL.txt does not name the version $version"
grep -qF "## $version" "$package/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
for phrase in 'SysWOW64\regsvr32' 'System32\regsvr32' 'regsvr32 /u' 'x86\VantikToolSX.DLL' \
    'x64\VantikToolSX.DLL' 'vantik-tryout.exe' 'sh.exe' '64-bit host' '32-bit host' vantik-doctor LogSX.txt \
    LogLY.txt; do
    grep -qF -- "$phrase" "$install" || fail "INSTALL.txt does not mention $phrase"
done
# Every variable the add-in reads, and any that its modules name by a
# constant since.
variables=$(grep -rhoE 'k[A-Za-z]+Variable = "[A-Z_]+"' "$root"/{base,addin,messaging,coordination,launch} |
    sed -E 's/.*"([A-Z_]+)"/\1/' | sort -u)
for variable in TLK_SX_XPROBE_DIR TMPDIR TEMP TMP TLK_HOME TLK_ENABLE_ALTVIEWPOINT TLK_ENABLE_VANTIK_LOG $variables; do
    grep -qw -- "$variable" "$install" || fail "INSTALL.txt does not mention $variable"
done
echo "package: $(basename "$zip") holds $(wc -l <<<"$files") files as expected"

# ---- installed into a fresh prefix --------------------------------------------
if [[ "$("$root/tools/test-arch")" != i686 ]]; then
    echo "PASS: $(basename "$zip") (not installed: this machine cannot run 32-bit programs)"
    exit 0
fi
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINESERVER=/usr/lib/wine/wineserver
unset TLK_SX_XPROBE_DIR TLK_HOME TLK_ENABLE_VANTIK_LOG
wine32() { /usr/lib/wine/wine "$@"; }
wine64() { /usr/lib/wine/wine64 "$@"; }
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
wine64 wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix"
installed='C:\Program Files\VantikToolSX'
installedUnix="$WINEPREFIX/drive_c/Program Files/VantikToolSX"
mkdir -p "$installedUnix"
cp -r "$package/." "$installedUnix/"
mkdir -p "$WINEPREFIX/drive_c/design/board"

# expect NAME EXPECTED_EXIT_CODE PATTERN... -- COMMAND...: runs it, checks the
# exit code and that each pattern (a grep -E expression) matches a line.
expect() {
    local name=$1 code=$2
    shift 2
    local patterns=()
    while [[ $1 != -- ]]; do patterns+=("$1"); shift; done
    shift
    local output status=0
    output=$("$@" 2>&1) || status=$?
    output=${output//$'\r'/}
    [[ $status == "$code" ]] || fail "$name: exit code $status, not $code; output:
$output"
    for pattern in "${patterns[@]}"; do
        grep -qE -- "$pattern" <<<"$output" || fail "$name: no line matching [$pattern] in:
$output"
    done
    echo "ok: $name"
}

for option in --version -h '/?'; do
    expect "doctor $option" 0 "^(vantik-doctor $version|usage: vantik-doctor)" -- \
        wine32 "$installed\\vantik-doctor.exe" "$option"
    expect "simulator $option" 0 "^(vantik_sxsim $version|usage: vantik_sxsim)" -- \
        wine32 "$installed\\vantik_sxsim.exe" "$option"
    expect "32-bit try-out $option" 0 "^(vantik-tryout $version \(32-bit\)|usage: vantik-tryout)" -- \
        wine32 "$installed\\x86\\vantik-tryout.exe" "$option"
    expect "64-bit try-out $option" 0 "^(vantik-tryout $version \(64-bit\)|usage: vantik-tryout)" -- \
        wine64 "$installed\\x64\\vantik-tryout.exe" "$option"
done

expect "32-bit regsvr32" 0 -- wine32 'C:\windows\SysWOW64\regsvr32.exe' /s "$installed\\x86\\VantikToolSX.DLL"
expect "64-bit regsvr32" 0 -- wine64 'C:\windows\System32\regsvr32.exe' /s "$installed\\x64\\VantikToolSX.DLL"

creation='C:\design\create.js'
printf '%s\r\n' 'var tool = new ActiveXObject("Vantik.SX");' 'WScript.Echo("created " + typeof tool);' \
    >"$WINEPREFIX/drive_c/design/create.js"
expect "created by a 32-bit client" 0 '^created object' -- wine32 'C:\windows\SysWOW64\cscript.exe' //nologo "$creation"
expect "created by a 64-bit client" 0 '^created object' -- wine64 'C:\windows\System32\cscript.exe' //nologo "$creation"

session=('served by C:\\Program Files\\VantikToolSX\\x(86|64)\\VantikToolSX.DLL'
    'schematic +took from ly_to_sx_pipe: \$ly_sx_action\(\[\[@select, @instance, \["I1", "I2", "I3"\]\]\]\);'
    'schematic +wrote into sx_to_ly_pipe: instance S I4' 'layout +applied SelectInstance I4'
    'demo +the session went as planned')
expect "32-bit try-out" 0 '^vantik-tryout .* \(32-bit\)' 'x86\\VantikToolSX.DLL' "${session[@]}" -- \
    wine32 "$installed\\x86\\vantik-tryout.exe"
expect "64-bit try-out" 0 '^vantik-tryout .* \(64-bit\)' 'x64\\VantikToolSX.DLL' "${session[@]}" -- \
    wine64 "$installed\\x64\\vantik-tryout.exe"
leftovers=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -name 'vantik-tryout-*' | wc -l)
[[ $leftovers == 0 ]] || fail "the try-out left $leftovers scratch folders behind"

registered() {  # registered BITS FOLDER
    echo "^registration, $1-bit hosts: Vantik.SX -> \{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A\} -> C:\\\\Program Files\\\\VantikToolSX\\\\$2\\\\VantikToolSX.DLL \(exists, $1-bit\): hosts can create the add-in$"
}
expect "doctor, both registered" 0 "$(registered 32 x86)" "$(registered 64 x64)" '^link: accepted$' \
    '^verdict: all clear$' -- wine32 "$installed\\vantik-doctor.exe" 'C:\design\board' --no-launch

# The ProgID keys are one for both bitnesses: unregistering one takes them
# from the other too, which then registers again (as INSTALL.txt says).
expect "32-bit unregistration" 0 -- wine32 'C:\windows\SysWOW64\regsvr32.exe' /u /s "$installed\\x86\\VantikToolSX.DLL"
expect "doctor, ProgID gone" 1 '^registration, 64-bit hosts: Vantik.SX is not registered' \
    '^problem: no host can create the add-in' -- wine32 "$installed\\vantik-doctor.exe" 'C:\design\board' --no-launch
expect "64-bit registration again" 0 -- wine64 'C:\windows\System32\regsvr32.exe' /s "$installed\\x64\\VantikToolSX.DLL"
expect "doctor for a 64-bit host" 0 "$(registered 64 x64)" '^verdict: all clear$' -- \
    wine32 "$installed\\vantik-doctor.exe" 'C:\design\board' --no-launch --host 64
expect "doctor for a 32-bit host" 1 '^registration, 32-bit hosts: .*hosts cannot create the add-in$' \
    '^problem: a 32-bit host cannot create the add-in' -- \
    wine32 "$installed\\vantik-doctor.exe" 'C:\design\board' --no-launch --host 32
expect "created by a 64-bit client alone" 0 '^created object' -- \
    wine64 'C:\windows\System32\cscript.exe' //nologo "$creation"
expect "64-bit unregistration" 0 -- wine64 'C:\windows\System32\regsvr32.exe' /u /s "$installed\\x64\\VantikToolSX.DLL"
expect "doctor, none registered" 1 '^problem: no host can create the add-in' '^verdict: a link would not work' -- \
    wine32 "$installed\\vantik-doctor.exe" 'C:\design\board' --no-launch
# The script host reports a failed creation in its own way; what counts is
# that no object came.
for client in "wine32 C:\\windows\\SysWOW64\\cscript.exe" "wine64 C:\\windows\\System32\\cscript.exe"; do
    ! $client //nologo "$creation" 2>&1 | grep -q '^created' || fail "$client created the add-in after unregistration"
done
echo "ok: no client creates the add-in after unregistration"

echo "PASS: $(basename "$zip"): installed, registered for both bitnesses, created, tried out, checked and removed"
