#!/bin/bash
# The package as an integrator gets it: tools/make-dist writes the zip into a
# scratch folder; it is unpacked and checked file by file. The version in its
# name must be the one in the shipped DLL's version record.
#   check-dist.sh SOURCE_DIR PRODUCT_BUILD_DIR SCRATCH_DIR
set -euo pipefail
root=$1
build=$2
scratch=$3
objdump=i686-w64-mingw32-objdump
windres=i686-w64-mingw32-windres
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/output" "$scratch/unpacked"
zip=$("$root/tools/make-dist" --build "$build" --output "$scratch/output" | tail -n 1)
[[ -f "$zip" ]] || fail "make-dist named no zip file: $zip"
[[ "$(dirname "$zip")" == "$(cd "$scratch/output" && pwd)" ]] || fail "the zip went to $(dirname "$zip")"

unzip -q "$zip" -d "$scratch/unpacked"
record=$($windres -J coff -i "$build/bin/VantikToolSX.DLL" -O rc | sed -n 's/^ FILEVERSION \(.*\)$/\1/p')
version=$(tr -d ' ' <<<"$record" | tr ',' '.')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version record in the DLL: [$record]"
[[ "$(basename "$zip")" == "VantikToolSX-$version-win32.zip" ]] || fail "zip named $(basename "$zip"), version $version"

folder=VantikToolSX-$version
files=$(cd "$scratch/unpacked" && find . -type f | sort)
expected=$(printf "./$folder/%s\n" INSTALL.txt VantikToolSX.DLL vantik-doctor.exe vantik_sxsim.exe | sort)
[[ "$files" == "$expected" ]] || fail "the zip holds [$files], not [$expected]"
package=$scratch/unpacked/$folder

for program in VantikToolSX.DLL vantik-doctor.exe vantik_sxsim.exe; do
    header=$($objdump -f "$package/$program")
    grep -q "file format pei-i386" <<<"$header" || fail "$program is not PE32: $header"
    grep -q "architecture: i386" <<<"$header" || fail "$program is not Intel 80386: $header"
    grep -q "no symbols" <<<"$($objdump -t "$package/$program")" || fail "$program carries symbols"
done
cmp -s "$package/VantikToolSX.DLL" "$build/bin/VantikToolSX.DLL" || fail "the packed DLL is not the shipped one"

install=$package/INSTALL.txt
grep -q 'regsvr32 "' "$install" || fail "INSTALL.txt shows no regsvr32 registration"
grep -q 'regsvr32 /u "' "$install" || fail "INSTALL.txt shows no regsvr32 unregistration"
# Every variable the add-in reads, and any that its modules name by a
# constant since.
variables=$(grep -rhoE 'k[A-Za-z]+Variable = "[A-Z_]+"' "$root"/{addin,messaging,coordination,launch} |
    sed -E 's/.*"([A-Z_]+)"/\1/' | sort -u)
for variable in TLK_SX_XPROBE_DIR TMPDIR TEMP TMP TLK_HOME TLK_ENABLE_ALTVIEWPOINT TLK_ENABLE_VANTIK_LOG $variables; do
    grep -qw -- "$variable" "$install" || fail "INSTALL.txt does not mention $variable"
done
for word in vantik-doctor LogSX.txt LogLY.txt; do
    grep -qF -- "$word" "$install" || fail "INSTALL.txt does not mention $word"
done

echo "PASS: $(basename "$zip"): $(tr '\n' ' ' <<<"$files")"
