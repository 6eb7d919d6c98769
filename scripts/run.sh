#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install, build, start the stand-in
# server with its demo data, and start Quorvel pointed at it. The server stops
# when the client exits. Extra arguments go to the client (for example: verbose).
#
# Environment (all optional):
#   QUORVEL_PORT            server port (default 6000)
#   QUORVEL_DATA            server data folder (default <build>/server-data)
#   QUORVEL_RATE            simulated events: 0, N/min or N/s (default 0.5/s)
#   QUORVEL_ADMIN_PASSWORD  sets the password of operator "admin"
#   QUORVEL_HOME            the client's program folder (default <build>/src)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
PORT="${QUORVEL_PORT:-6000}"
DATA="${QUORVEL_DATA:-$BUILD_DIR/server-data}"
RATE="${QUORVEL_RATE:-0.5/s}"
CLIENT_HOME="${QUORVEL_HOME:-$BUILD_DIR/src}"

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }

if port_open; then
  echo "run: port $PORT is already in use; stop what uses it or set QUORVEL_PORT" >&2
  exit 1
fi

mkdir -p "$DATA"
# The server's log goes to a file; what it prints for the operator (the
# passwords made at first start) comes to this terminal.
"$BUILD_DIR/server/quorvel-server" --data "$DATA" --port "$PORT" --rate "$RATE" \
  2>>"$DATA/server.log" &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true' EXIT

for _ in $(seq 1 300); do
  port_open && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "run: the server did not start; see $DATA/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
port_open || { echo "run: the server does not accept connections on port $PORT" >&2; exit 1; }

# Point the client at the server: [Server] IP and Port in Quorvel.config; every
# other line of the file stays as it is.
set_config() { # file section key value
  local file="$1" tmp="$1.tmp"
  touch "$file"
  awk -v sec="[$2]" -v key="$3" -v val="$4" '
    BEGIN { insec = 0; done = 0 }
    {
      t = $0; sub(/\r$/, "", t)
      if (t ~ /^[ \t]*\[.*\][ \t]*$/) {
        if (insec && !done) { print key "=" val; done = 1 }
        s = t; gsub(/^[ \t]+|[ \t]+$/, "", s)
        insec = (tolower(s) == tolower(sec)); print; next
      }
      if (insec && !done) {
        k = t; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
        if (tolower(k) == tolower(key)) { print key "=" val; done = 1; next }
      }
      print
    }
    END { if (!done) { if (!insec) print sec; print key "=" val } }' "$file" >"$tmp"
  mv "$tmp" "$file"
}
mkdir -p "$CLIENT_HOME"
CLIENT_HOME="$(cd "$CLIENT_HOME" && pwd)"
set_config "$CLIENT_HOME/Quorvel.config" Server IP 127.0.0.1
set_config "$CLIENT_HOME/Quorvel.config" Server Port "$PORT"

export QUORVEL_HOME="$CLIENT_HOME"
status=0
"$BUILD_DIR/src/quorvel" "$@" || status=$?
exit "$status"
