#!/usr/bin/env bash
# The Windows installer under Wine, once for all users and once for the current user only,
# each in a prefix of its own: a silent install puts both programs, the licence and an
# uninstall entry (size, location) in place, with a Start-menu entry and "Open with" for .csv;
# the installed quorvel-convert.exe reads the per-user settings file (not one beside it, though
# Wine lets every run write the program's folder, as an elevated run may) and converts the
# fixture byte for byte; the silent uninstall leaves nothing in the program's folder and the
# user's settings untouched.
# Usage: installer_test.sh SETUP.exe TEST_DATA_FOLDER
set -uo pipefail
setup=$1
data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-installer-XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'for p in "$work"/prefix-*; do WINEPREFIX=$p wineserver -k 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
passes=0
check() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}

cycle() {  # mode (AllUsers or CurrentUser)
  local mode=$1 root installed menu hive
  export WINEPREFIX=$work/prefix-$mode
  wineboot --init >/dev/null 2>&1
  local user_dir="$WINEPREFIX/drive_c/users/$(whoami)"
  if [ "$mode" = AllUsers ]; then
    installed="$WINEPREFIX/drive_c/Program Files/Quorvel"
    menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
    hive=HKLM
  else
    installed="$user_dir/AppData/Local/Programs/Quorvel"
    menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvel"
    hive=HKCU
  fi
  local key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel"
  echo "== $mode"
  check "$mode: the silent install ends with 0" wine "$setup" /S "/$mode"
  check "$mode: quorvel.exe installed" test -f "$installed/quorvel.exe"
  check "$mode: quorvel-convert.exe installed" test -f "$installed/quorvel-convert.exe"
  check "$mode: the licence installed" cmp "$installed/LICENSE" "$data/../../LICENSE"
  check "$mode: the sample log installed" test -f "$installed/track_day.csv"
  check "$mode: the uninstaller installed" test -f "$installed/uninstall.exe"
  check "$mode: a Start-menu entry" test -f "$menu/Quorvel.lnk"
  check "$mode: \"Open with\" for .csv" sh -c \
    "wine reg query '$hive\\Software\\Classes\\Applications\\quorvel.exe\\shell\\open\\command' /reg:64 | grep -q 'quorvel.exe'"
  check "$mode: several logs opened together start the program once" sh -c \
    "wine reg query '$hive\\Software\\Classes\\Applications\\quorvel.exe\\shell\\open' /v MultiSelectModel /reg:64 | grep -q Player"
  check "$mode: the uninstall entry has the install location" sh -c \
    "wine reg query '$key' /v InstallLocation /reg:64 | grep -q 'Quorvel'"
  check "$mode: the uninstall entry has a size" sh -c \
    "wine reg query '$key' /v EstimatedSize /reg:64 | grep -qE 'REG_DWORD\\s+0x[0-9a-f]*[1-9a-f]'"

  # The installed converter with its default settings file: the per-user one.
  mkdir -p "$work/logs-$mode" "$user_dir/AppData/Roaming/quorvel"
  cp "$data/three_channels.csv" "$work/logs-$mode/"
  cp "$data/three_channels.ini" "$user_dir/AppData/Roaming/quorvel/quorvel.ini"
  printf '[Channel1]\r\nEnabled = 0\r\n' >"$installed/quorvel.ini"  # never read
  wine "$(winepath -w "$installed/quorvel-convert.exe" 2>/dev/null)" -q \
    "Z:${work//\//\\}\\logs-$mode\\three_channels.csv"
  check "$mode: the installed converter reads the per-user settings and writes the fixture's export" \
    cmp "$work/logs-$mode/three_channels.dif" "$data/three_channels.dif"

  check "$mode: the silent uninstall ends with 0" wine "$installed/uninstall.exe" /S "/$mode"
  # The uninstaller copies itself away and finishes in the background: wait for it.
  for _ in $(seq 100); do [ -e "$installed/quorvel.exe" ] || break; sleep 0.2; done
  wineserver -w 2>/dev/null
  check "$mode: nothing is left in the program's folder" test ! -e "$installed"
  check "$mode: the uninstall removed the Start-menu entry" test ! -e "$menu"
  check "$mode: the uninstall removed the uninstall entry" sh -c "! wine reg query '$key' /reg:64"
  check "$mode: the user's settings stay" test -f "$user_dir/AppData/Roaming/quorvel/quorvel.ini"
}

cycle AllUsers
cycle CurrentUser
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
