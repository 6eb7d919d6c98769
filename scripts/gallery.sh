#!/usr/bin/env bash
# The window gallery: builds, starts the stand-in server with its demo data on a
# free port, signs in and writes a PNG of every window, filled with demo data,
# into FOLDER (default build/gallery), one file per window class. Fails when a
# window cannot be opened.
#
#   bash scripts/gallery.sh [FOLDER] [LANGUAGE]
#
# LANGUAGE is the number of the interface language (0 Bulgarian, 1 English,
# 2 Romanian, 3 Greek, 4 Macedonian, 5 German), chosen in the sign-in window.
#
# GALLERY_BRANDING=FOLDER puts a branding bundle built from FOLDER (for example
# branding/demo) in the program folder; GALLERY_ONLY="TAboutBox ..." photographs
# only those windows besides the sign-in and main windows.
#
# QT_QPA_PLATFORM decides where the windows are drawn (offscreen in the tests;
# under xvfb-run they are drawn by a real X server).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
OUT="${1:-$BUILD_DIR/gallery}"
LANGUAGE="${2:-0}"
if [ "${GALLERY_NO_BUILD:-0}" != 1 ]; then
  bash scripts/setup.sh >/dev/null
  bash scripts/build.sh >/dev/null
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A free port on the loopback address, and a password made for this run.
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
PASSWORD="$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')"

mkdir -p "$WORK/data" "$WORK/client" "$OUT"
QUORVEL_ADMIN_PASSWORD="$PASSWORD" "$BUILD_DIR/server/quorvel-server" \
  --data "$WORK/data" --port "$PORT" --rate 0 >/dev/null 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
  kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log" >&2; echo "gallery: the server did not start" >&2; exit 1; }
  sleep 0.1
done

printf '[Server]\nIP=127.0.0.1\nPort=%s\n' "$PORT" >"$WORK/client/Quorvel.config"
printf '[Lang]\nCurrent=0\n' >"$WORK/client/Quorvel.lang"
cp "$BUILD_DIR/src/Quorvel.ntd" "$WORK/client/"
if [ -n "${GALLERY_BRANDING:-}" ]; then
  bash tools/make-branding.sh "$GALLERY_BRANDING" "$WORK/client/RUdozididid.rcc" >/dev/null
fi
QUORVEL_GALLERY_ONLY="${GALLERY_ONLY:-}" QUORVEL_HOME="$WORK/client" QUORVEL_GALLERY_LANGUAGE="$LANGUAGE" QUORVEL_GALLERY_USER=admin QUORVEL_GALLERY_PASSWORD="$PASSWORD" \
  "$BUILD_DIR/src/quorvel" --gallery "$(cd "$OUT" && pwd)" 2> >(grep -v "^This plugin does not support" >&2)
