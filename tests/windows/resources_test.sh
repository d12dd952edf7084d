#!/usr/bin/env bash
# The Windows programs and the installer carry the application icon (16 to 256 pixels) and
# version information (product, description, version, copyright), as Properties > Details
# shows them. Usage: resources_test.sh OBJDUMP VERSION QUORVEL.EXE QUORVEL-CONVERT.EXE SETUP.EXE
set -uo pipefail
objdump=$1 version=$2
shift 2
failures=0
check() {  # what, then a command that must succeed
  if "${@:2}" >/dev/null 2>&1; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
# The resource types (RT_ICON 3, RT_GROUP_ICON 14, RT_VERSION 16) in the type table.
has_type() {  # program, type id in hex
  "$objdump" -p "$1" | awk '/Type Table/ { table = 1 } table && /^[0-9a-f]+   Entry: ID:/ { print $4 }' |
    grep -qi "^0x0*$2,$"
}
# A version string, as Windows reads it (UTF-16 text in the resources).
has_string() {  # program, key, value
  strings -el "$1" | grep -A1 -x "$2" | grep -qxF "$3"
}
for program in "$@"; do
  name=$(basename "$program")
  check "$name has icons" has_type "$program" 3
  check "$name has an icon group" has_type "$program" e
  check "$name has version information" has_type "$program" 10
  check "$name: ProductVersion $version.0.0" has_string "$program" ProductVersion "$version.0.0"
  check "$name: ProductName Quorvel" has_string "$program" ProductName Quorvel
  check "$name: the copyright" sh -c "strings -el '$program' | grep -q 'Copyright (c) 2026 the Quorvel developers'"
done
# Both programs' manifests: the UTF-8 code page and long paths (RT_MANIFEST, 24).
for program in "$1" "$2"; do
  name=$(basename "$program")
  check "$name has a manifest" has_type "$program" 18
  check "$name's manifest asks for the UTF-8 code page" \
    sh -c "strings '$program' | grep -q '>UTF-8</activeCodePage>'"
  check "$name's manifest is aware of long paths" \
    sh -c "strings '$program' | grep -q '>true</longPathAware>'"
done
# The icon is the program's own, all five sizes.
sizes=$("$objdump" -p "$1" | awk '/Type Table/ { table = 1 } table && /Entry: ID: 0x000003/ { icons = 1 } icons && /Name Table/ { print $NF; exit }')
check "quorvel.exe's icon has five sizes ($sizes)" test "$sizes" = 5
[ "$failures" -eq 0 ]
