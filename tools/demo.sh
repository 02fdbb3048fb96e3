#!/usr/bin/env bash
# The demo: installs the Debian packages, builds NAVEKO, starts the bundled demo game
# server on 127.0.0.1:18461 and archives its finished village with naveko-cli at the real
# 10-second interval (about 3 min 40 s), from a fresh program folder with default settings.
# Usage: bash tools/demo.sh [VILLAGE]   (village 1 has ended; village 2 is still running)
# NAVEKO_DEMO_BUILD names a build folder whose bin/ holds the programs already: nothing is
# then installed or built. NAVEKO_DEMO_PORT is the demo server's port (0: one the system
# picks); on another port than 18461 the demo points server HN at it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
village=${1:-1}
build=${NAVEKO_DEMO_BUILD:-}
port=${NAVEKO_DEMO_PORT:-18461}

if [ -z "$build" ]; then
  build="$top/build/release"
  bash "$top/tools/setup-debian.sh"
  (cd "$top" && cmake --preset release && cmake --build --preset release --target naveko-cli naveko-demo-server)
fi

# A program folder of our own: naveko-cli writes its default naveko.ini there on first
# start, with the demo server as server HN and the log folder <program folder>/log/. It
# holds the saved village afterwards; a demo that fails or is stopped removes it.
program=""
server=""
cleanup() {
  local status=$?
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ] && [ -n "$program" ]; then
    rm -rf "$program"
    echo "demo.sh: the demo did not save the village; its folder $program is removed" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
program=$(mktemp -d "${TMPDIR:-/tmp}/naveko-demo.XXXXXX")
cp -a "$build/bin/." "$program/"
# Not the build tree's own settings, nor the villages it saved.
rm -rf "$program/naveko.ini" "$program/naveko.bak" "$program/log"
cli="$program/naveko-cli"

server_out="$program/demo-server.out"
"$build/bin/naveko-demo-server" --port "$port" --log "$program/demo-server.log" >"$server_out" &
server=$!
for _ in $(seq 50); do
  [ -s "$server_out" ] && break
  kill -0 "$server" 2>/dev/null || {
    echo "demo.sh: the demo server did not start (is port $port in use? NAVEKO_DEMO_PORT picks another)" >&2
    exit 1
  }
  sleep 0.1
done
[ -s "$server_out" ] || { echo "demo.sh: the demo server did not start" >&2; exit 1; }
# The server's first line is its port.
port=$(head -n 1 "$server_out")
if [ "$port" != 18461 ]; then
  "$cli" server set HN URL "http://127.0.0.1:$port/kvr/" >/dev/null
fi
echo "Demo server at http://127.0.0.1:$port/kvr/ (requests logged in $program/demo-server.log)"

started=$SECONDS
status=0
"$cli" get HN "$village" || status=$?
echo "naveko-cli ended with status $status after $((SECONDS - started)) seconds."
[ "$status" -eq 0 ] || exit "$status"

endpage="$program/log/HN/kvr/$village/endpage.html"
if [ ! -f "$endpage" ]; then
  echo "demo.sh: $endpage was not saved" >&2
  exit 1
fi
index="$program/log/index.html"
if [ ! -f "$index" ]; then
  echo "demo.sh: the library's index page $index was not written" >&2
  exit 1
fi
echo
echo "The village was saved in $(dirname "$endpage")/"
echo "Open it in a browser:"
echo "  file://${endpage// /%20}"
echo "for example: chromium 'file://${endpage// /%20}'  (or xdg-open)"
echo "The library's index page, with every saved village of the log folder:"
echo "  file://${index// /%20}"
# The program of the demo's own folder reads that folder's naveko.ini, so these find the
# village from any working folder; the build tree's program has other settings.
echo "Check the saved village offline, and list the saved villages:"
printf '  %q verify HN %q\n' "$cli" "$village"
printf '  %q list\n' "$cli"
echo "Remove the demo's folder, village included, with:"
printf '  rm -rf %q\n' "$program"
