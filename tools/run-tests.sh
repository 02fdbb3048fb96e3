#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds NAVEKO and runs every test: first the normal build,
# then the tests of engines side by side and the soak under ThreadSanitizer, then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer together with a bounded
# run of every fuzz target (tools/run-sanitized-tests.sh). In CI (CI=true) or when asked
# (NAVEKO_PACKAGE_CHECK=1) the checks of the Debian package run beside it
# (tools/check-package.sh), which install the package as root; never on a developer's
# machine by themselves.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/setup-debian.sh"
cd "$top"
cmake --preset release
cmake --build --preset release
# Several tests mostly wait on loopback servers, so run more of them at once than there are
# cores.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
ctest --preset release -j "$jobs"
# Engines on threads under ThreadSanitizer: a clang build of the core libraries, the tests of
# engines side by side and the soak, in build/tsan.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
# The Debian package is built, installed and tried (tools/check-package.sh) beside the
# sanitized run: most of its time is the real 10-second interval of one installed get.
package=""
if [ "${CI:-}" = true ] || [ "${NAVEKO_PACKAGE_CHECK:-}" = 1 ]; then
  package_log="$top/build/check-package.log"
  bash "$top/tools/check-package.sh" >"$package_log" 2>&1 &
  package=$!
  trap 'kill "$package" 2>/dev/null || true' EXIT
fi
QT_QPA_PLATFORM=offscreen sh "$top/tools/run-sanitized-tests.sh"
if [ -z "$package" ]; then
  echo "run-tests: the package check was left out (it installs the package as root);" \
    "NAVEKO_PACKAGE_CHECK=1 runs it"
  exit 0
fi
package_status=0
wait "$package" || package_status=$?
trap - EXIT
cat "$package_log"
exit "$package_status"
