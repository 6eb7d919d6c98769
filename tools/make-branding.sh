#!/usr/bin/env bash
# Builds a reseller's branding bundle (RUdozididid.rcc, placed in the program
# folder) from a folder holding:
#   strings.txt   "number=text" lines, UTF-8 (1 product name, 2 site address,
#                 3 company, 4 postal address, 5 phone, 6 e-mail, 99 powered-by
#                 line, 68 number of language flags, 69 active language,
#                 70 default language from 1, 71.. one flag per language 0, 1, ...)
#   logo.jpg      the large logo (optional)
#   icon.png or icon.ico   the window and application icon (optional)
#
#   bash tools/make-branding.sh FOLDER [OUT]     (OUT default: RUdozididid.rcc)
#
# RCC names Qt's resource compiler when it is not in the usual place.
set -euo pipefail
SRC="${1:?usage: make-branding.sh FOLDER [OUT]}"
OUT="${2:-RUdozididid.rcc}"
[ -f "$SRC/strings.txt" ] || { echo "make-branding: $SRC/strings.txt is missing" >&2; exit 2; }
if [ -z "${RCC:-}" ]; then
  for c in "$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null)/rcc" /usr/lib/qt6/libexec/rcc /usr/lib/qt6/bin/rcc; do
    [ -x "$c" ] && RCC="$c" && break
  done
fi
[ -n "${RCC:-}" ] && [ -x "$RCC" ] || { echo "make-branding: Qt's rcc not found (set RCC)" >&2; exit 2; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cp "$SRC/strings.txt" "$WORK/strings.txt"
{
  echo '<!DOCTYPE RCC><RCC version="1.0"><qresource>'
  echo '<file>strings.txt</file>'
  if [ -f "$SRC/logo.jpg" ]; then cp "$SRC/logo.jpg" "$WORK/LOGO_BIG"; echo '<file>LOGO_BIG</file>'; fi
  for icon in icon.ico icon.png; do
    if [ -f "$SRC/$icon" ]; then cp "$SRC/$icon" "$WORK/LOGO_ICON"; echo '<file>LOGO_ICON</file>'; break; fi
  done
  echo '</qresource></RCC>'
} >"$WORK/branding.qrc"
"$RCC" --binary "$WORK/branding.qrc" -o "$WORK/out.rcc"
mv "$WORK/out.rcc" "$OUT"
echo "make-branding: wrote $OUT"
