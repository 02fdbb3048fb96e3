#!/usr/bin/env bash
# The demo: installs the Debian packages, builds NAVEKO, starts the bundled demo game
# server on 127.0.0.1:18461 and archives its finished village with naveko-cli at the real
# 10-second interval (about 3 minutes), from a fresh program folder with default settings.
# Usage: bash tools/demo.sh [VILLAGE]   (village 1 has ended; village 2 is still running)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
village=${1:-1}
build="$top/build/release"

bash "$top/tools/setup-debian.sh"
(cd "$top" && cmake --preset release && cmake --build --preset release --target naveko-cli naveko-demo-server)

# A program folder of our own: naveko-cli writes its default naveko.ini there on first
# start, with the demo server as server HN and the log folder <program folder>/log/.
program=$(mktemp -d "${TMPDIR:-/tmp}/naveko-demo.XXXXXX")
cp -a "$build/bin/." "$program/"
rm -f "$program/naveko.ini" "$program/naveko.bak"

server_out="$program/demo-server.out"
"$build/bin/naveko-demo-server" --port 18461 --log "$program/demo-server.log" >"$server_out" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$server_out" ] && break
  kill -0 "$server" 2>/dev/null || { echo "demo.sh: the demo server did not start (is port 18461 in use?)" >&2; exit 1; }
  sleep 0.1
done
echo "Demo server at http://127.0.0.1:18461/kvr/ (requests logged in $program/demo-server.log)"

started=$SECONDS
status=0
"$program/naveko-cli" get HN "$village" || status=$?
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
