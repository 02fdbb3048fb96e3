#!/bin/sh
# Every test source of tests/ is compiled in some target of the build: a *_test.cpp that no
# CMakeLists.txt names would otherwise pass unnoticed, its checks run nowhere.
# Usage: tools/check-tests.sh COMPILE-COMMANDS-JSON [FOLDER-OF-TESTS-LEFT-OUT...]
#   (a folder below tests/ that this build leaves out by its options, such as app)
commands=$1
shift
cd "$(dirname "$0")/.." || exit 2
[ -f "$commands" ] || { echo "no $commands: the build exports no compile commands" >&2; exit 2; }
status=0
for source in $(find tests -name '*_test.cpp' | sort); do
  folder=${source#tests/}
  folder=${folder%%/*}
  case " $* " in *" $folder "*) continue ;; esac
  if ! grep -qF "/$source\"" "$commands"; then
    echo "$source is compiled in no target: name it in a CMakeLists.txt of tests/" >&2
    status=1
  fi
done
exit $status
