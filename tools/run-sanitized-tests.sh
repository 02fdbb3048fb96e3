#!/bin/sh
# Builds everything (libraries, both programs, the tests and the fuzz targets) with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize, then runs every
# CTest test there: the whole suite under the sanitizers and each fuzz target for
# NAVEKO_FUZZ_SECONDS (20) seconds. Any sanitizer report fails the run.
# Needs the packages of tools/debian-packages.txt.
# Usage: tools/run-sanitized-tests.sh [CTEST-ARGUMENTS...]
#   NAVEKO_FUZZ_SECONDS=3600 tools/run-sanitized-tests.sh -L fuzz   (an hour per fuzz target)
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

cmake --preset sanitize -DNAVEKO_FUZZ_SECONDS="${NAVEKO_FUZZ_SECONDS:-20}"
cmake --build --preset sanitize -j "$jobs"

# A report ends the process that made it, with the whole stack. The leak suppressions name
# only system libraries that keep memory until the process ends.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
ctest --preset sanitize -j "$jobs" "$@"
