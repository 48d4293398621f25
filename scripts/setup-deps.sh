#!/usr/bin/env bash
# Installs, from Debian's own packages, whatever Brevlin needs to build, run and test that is missing.
set -euo pipefail

# Build: compiler, CMake and Ninja, Qt 6 (widgets, printing, network, tests), libjpeg-turbo, zlib, SQLite, and
# the libraries that read PNG, TIFF, WebP and HEIF pictures (heif-enc makes the tests' HEIC files).
# Run and test: the SVG plugins that draw the buttons' pictures, the CUPS scheduler with the virtual PDF
# printer, poppler to rasterise printed PDFs, a font for PDF pages, Xvfb for a screenshot on machines
# without a display, openssl to make the update check's test certificates, gettext to check the
# translators' catalogues. scdoc writes the manual pages, groff checks them. dlib and its landmark model find
# faces; the face finder's tests read portraits that scikit-image and matplotlib ship. Qt's own translations
# make its dialogs speak the chosen language; the format list's long labels are shown in a narrow face of
# the URW fonts.
packages=(
    g++ cmake ninja-build pkg-config scdoc
    qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev qt6-translations-l10n fonts-urw-base35
    libjpeg62-turbo-dev zlib1g-dev libsqlite3-dev libpng-dev libtiff-dev libwebp-dev libheif-dev libheif-examples
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils fonts-dejavu-core
    libqt6svg6 xvfb xauth openssl gettext groff-base
    libdlib-dev libdlib-data python3-skimage python-matplotlib-data
)
if [ "${1:-}" = "--bench" ]; then
    packages+=(imagemagick libvips-tools libvips-dev hyperfine time libbenchmark-dev)
fi
# The Debian package: dpkg-shlibdeps finds its dependencies; lintian, desktop-file-validate and appstreamcli
# check what it holds.
if [ "${1:-}" = "--package" ]; then
    packages+=(dpkg-dev lintian desktop-file-utils appstream)
fi
# Fuzzing: clang with the libFuzzer and sanitizer run-times.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
