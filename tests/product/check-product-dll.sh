#!/bin/bash
# A shipped add-in is a PE DLL of its bitness without symbols, with its four
# exports at fixed ordinals and its registry script, type library, string table
# and version record inside. The resources are read back by the resource
# compiler, which decodes the file's resource section on its own.
#   check-product-dll.sh DLL x86|x64
set -euo pipefail
dll=$1
case ${2:-x86} in
    x86) triple=i686-w64-mingw32 format=pei-i386 architecture="i386" kind="PE32 i386" ;;
    x64) triple=x86_64-w64-mingw32 format=pei-x86-64 architecture="i386:x86-64" kind="PE32+ x86-64" ;;
    *) echo "usage: check-product-dll.sh DLL x86|x64" >&2; exit 2 ;;
esac
objdump=$triple-objdump
windres=$triple-windres
fail() { echo "FAIL: $*"; exit 1; }

[[ -f "$dll" ]] || fail "no product DLL at $dll"
[[ "$(basename "$dll")" == "VantikToolSX.DLL" ]] || fail "file name is $(basename "$dll")"
header=$($objdump -f "$dll" 2>&1) || fail "not a $kind file: $header"
grep -q "file format $format\$" <<<"$header" || fail "not a $kind file: $header"
grep -q "architecture: $architecture," <<<"$header" || fail "not $architecture: $header"

sections=$($objdump -h "$dll")
! grep -q '\.debug' <<<"$sections" || fail "debug sections left in the file"
grep -q "no symbols" <<<"$($objdump -t "$dll")" || fail "symbol table left in the file"

exports=$($objdump -p "$dll")
ordinal_of() {
    # "[   0] +base[   1] ..." lines give ordinals in table order; names follow in the same order.
    local name=$1
    local index
    index=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$exports" | grep -E "\] $name\$" | sed -E 's/.*\[ *([0-9]+)\].*/\1/')
    [[ -n "$index" ]] || return 1
    sed -n '/Export Address Table -- Ordinal Base/,/^$/p' <<<"$exports" | grep -E "^\s*\[ *$index\]" | sed -E 's/.*\+base\[ *([0-9]+)\].*/\1/'
}
ordinal=1
for name in DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer; do
    [[ "$(ordinal_of $name || true)" == "$ordinal" ]] || fail "$name is not ordinal $ordinal"
    ordinal=$((ordinal + 1))
done

resources=$($windres -J coff -i "$dll" -O rc) || fail "the resource section does not decode"
# A resource's text between its header line (a regular expression) and its END.
resource() { awk -v start="$1" '$0 ~ start {inside = 1} inside {print} inside && /^END$/ {exit}' <<<"$resources"; }
expect_line() { grep -qxF -- "$2" <<<"$1" || fail "$3: no line [$2]"; }

# US English throughout: the decoder names a language only when it changes.
[[ "$(grep -c '^LANGUAGE' <<<"$resources")" == 1 ]] && grep -qx 'LANGUAGE 9, 1' <<<"$resources" ||
    fail "resources are not all US English: $(grep '^LANGUAGE' <<<"$resources" | tr '\n' ' ')"

strings_table=$(resource '^STRINGTABLE$')
while IFS='|' read -r id text; do
    expect_line "$strings_table" "  $id, \"$text\"" "string table"
done <<'EOF'
100|VantikToolSX
101|TLK_HOME environment variable is not defined or does not point to a valid path.
102|Unable to open Logic DB.  Are you connected to Routana PCB?
103|Schematic directory not set or not found.
104|Unable to launch schematic tool.
105|Unable to remove process id from locking file.
106|Please select a Design Viewpoint
107|%s is already cross probing with another instance of this application.
108|%s is already cross probing with another application.
109|Unable to update locking file.
110|Ostrine Tool Module
EOF
[[ "$(grep -c '^  [0-9]*, "' <<<"$strings_table")" == 11 ]] || fail "the string table holds other texts"

typelib=$(resource '^1 "TYPELIB"$')
[[ -n "$typelib" ]] || fail "no type library resource with id 1"
grep -q '^  0x5446534dL' <<<"$typelib" || fail "resource TYPELIB 1 is not a type library"
for text in VANTIKTOOLSXLib "VantikTool SX 1.0 Type Library" IVantikTool "IVantikTool Interface" \
    VantikTool "VantikTool Class for Design Ostrine"; do
    grep -qaF "$text" "$dll" || fail "type library name or help string [$text] missing"
done

script=$(resource '^102 "REGISTRY"$')
[[ -n "$script" ]] || fail "no registry script resource with id 102"
expect_line "$script" "  \"            InprocServer32 = s '%MODULE%'\\n\"" "registry script"
expect_line "$script" "  \"                SX = s 'Design Ostrine'\\n\"" "registry script"

version=$(resource '^1 VERSIONINFO$')
[[ -n "$version" ]] || fail "no version record"
for line in ' FILEVERSION 1, 0, 0, 1' ' PRODUCTVERSION 1, 0, 0, 1' '    BLOCK "040904B0"' \
    '      VALUE "CompanyName", ""' '      VALUE "FileDescription", "VantikToolSX Module"' \
    '      VALUE "FileVersion", "1, 0, 0, 1"' '      VALUE "InternalName", "VantikToolSX"' \
    '      VALUE "OriginalFilename", "VantikToolSX.DLL"' '      VALUE "ProductName", "VantikToolSX Module"' \
    '      VALUE "ProductVersion", "1, 0, 0, 1"' '      VALUE "OLESelfRegister", ""' \
    '    VALUE "Translation", 0x409, 1200'; do
    expect_line "$version" "$line" "version record"
done

echo "PASS: $dll ($(stat -c %s "$dll") bytes) is $kind without symbols, exports ordinals 1 to 4 and carries its resources"
