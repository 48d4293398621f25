#!/usr/bin/env bash
# Builds Brevlin and runs the whole test suite: a normal build with warnings as errors, then the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer. Printing is tested for real against a
# private CUPS scheduler with a virtual PDF printer, started here and stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup-deps.sh

jobs=$(nproc)
build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DBREVLIN_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# The scheduler's folder must be reachable by user lp, which runs the print filters.
cups_dir=$(mktemp -d /tmp/brevlin-cups.XXXXXX)
chmod 755 "$cups_dir"
trap 'scripts/cups-sandbox.sh stop "$cups_dir" >/dev/null 2>&1 || true; rm -rf "$cups_dir"' EXIT
cups_env=$(scripts/cups-sandbox.sh start "$cups_dir")
eval "$cups_env"
export BREVLIN_REQUIRE_PRINTER=1

build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build/test && ctest --output-on-failure -j "$jobs")

# The Debian package of that build: lintian, then installed with dpkg, run from /usr, and removed again.
package=$(scripts/package.sh build/test)
scripts/package-test.sh "$package"

build build/asan -DCMAKE_BUILD_TYPE=Debug -DBREVLIN_SANITIZE=ON
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

# The code that runs on several threads (resampling, adjustments, the sheet encoder's slices, the picture
# decoder's cancellation, searches sharing one face finder) under ThreadSanitizer. Qt is not built for it, so
# what Qt's own threads do (the test framework's watchdog) is left out, and only these tests run.
tsan_tests=(tst_adjustments tst_sheetoutput tst_picturefile tst_facefinder)
cmake -S "$root" -B build/tsan -G Ninja -DBREVLIN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVLIN_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]}"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1" ctest --output-on-failure -j "$jobs" -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")

scripts/setup-deps.sh --fuzz
scripts/fuzz.sh 20

echo "All tests passed (normal, AddressSanitizer and ThreadSanitizer builds) and no fuzz target found a crash."
