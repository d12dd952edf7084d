#!/usr/bin/env bash
# Checks the Debian package as a distribution would: lintian without an error or a warning,
# the AppStream metadata (appstreamcli validate, no network) and the desktop entry
# (desktop-file-validate without a remark). Usage: check_package.sh PACKAGE.deb
set -uo pipefail
deb=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
echo "== lintian $(basename "$deb")"
# As root lintian warns about running as root; it checks the same.
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
cat "$work/lintian.txt"
if grep -qE '^[EW]: ' "$work/lintian.txt"; then
  echo "FAIL: lintian reports errors or warnings"
  failures=$((failures + 1))
fi
dpkg-deb -x "$deb" "$work/root"
echo "== appstreamcli validate"
if ! appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml"; then
  echo "FAIL: AppStream metadata"
  failures=$((failures + 1))
fi
echo "== desktop-file-validate"
remarks=$(desktop-file-validate "$work/root/usr/share/applications/org.quorvel.Quorvel.desktop" 2>&1)
if [ -n "$remarks" ]; then
  echo "$remarks"
  echo "FAIL: the desktop entry"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "the package passes lintian, appstreamcli and desktop-file-validate"
[ "$failures" -eq 0 ]
