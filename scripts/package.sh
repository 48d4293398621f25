#!/usr/bin/env bash
# Builds the Debian package brevlin_<version>_<architecture>.deb and prints its path.
#
# Usage: scripts/package.sh [BUILD_DIR]
# Without BUILD_DIR, a release build without tests is made in build/package; a build folder that is already
# set up (such as the test command's) is built and packed as it is. Installing the package:
#   sudo apt-get install ./build/package/brevlin_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup-deps.sh --package
dir=${1:-build/package}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVLIN_TESTS=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" >&2
rm -f "$dir"/brevlin_*.deb
(cd "$dir" && cpack -G DEB >&2)
realpath "$dir"/brevlin_*.deb
