#!/usr/bin/env bash
# Runs the Win32 window's layout, fitting and keyboard-focus cases at one DPI on one screen size, in a
# Wine prefix and an X display of its own: LogPixels set before the window starts, as
# Windows' display scaling does. Usage: dpi_test.sh WINDOW_TESTS.EXE DPI WIDTHxHEIGHT
set -euo pipefail
tests=$1 dpi=$2 screen=$3
if [ "${4:-}" != on-display ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-dpi-XXXXXX")
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" "$tests" "$dpi" "$screen" on-display
  exit
fi
wineboot --init >/dev/null 2>&1
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"  # Tahoma, Marlett
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
wine "$tests" --gtest_filter=Win32Window.LayoutFollowsTheSystemDpi:Win32Window.TheWindowFitsAShortScreen:Win32Window.TheRowsScrollAsTheUserScrollsThem:Win32Window.ASwatchByKeyboard:Win32Window.AFocusedCheckBoxShowsIt
