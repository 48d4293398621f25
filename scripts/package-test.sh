#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian on the package; then, installed with dpkg, the desktop
# entry and metainfo validated, the tools run from /usr/bin, the program started offscreen against the
# private printer (it must find its language files and help page in /usr/share/brevlin/ and show the picture
# named on its command line); then the package removed, and nothing of it left in /usr.
#
# Usage: scripts/package-test.sh PACKAGE.deb
# Needs root (dpkg), CUPS_SERVER pointing at a scheduler with a printer (scripts/cups-sandbox.sh), and the
# packages of scripts/setup-deps.sh --package. Refuses to run when a brevlin package is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deb=$(realpath "$1")

fail() {
    echo "package test: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
[ -n "${CUPS_SERVER:-}" ] || fail "CUPS_SERVER is not set: start scripts/cups-sandbox.sh first"
if dpkg-query -W -f='${Status}' brevlin 2>/dev/null | grep -q 'installed'; then
    fail "a brevlin package is installed already; remove it first (dpkg -r brevlin)"
fi

echo "lintian $(basename "$deb")"
# Root runs lintian here as it runs everything in the test command; lintian only reads the package.
lintian --fail-on error --display-level '>=warning' "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

work=$(mktemp -d /tmp/brevlin-package.XXXXXX)
installed=0
cleanup() {
    [ "$installed" -eq 0 ] || dpkg -r brevlin >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The caches that dpkg's triggers rebuild for every package (desktop entries by MIME type, icons) are the
# system's, not the package's: they may appear, but must not mention it once it is gone.
caches='^/usr/share/applications/mimeinfo\.cache$|^/usr/share/icons/hicolor/icon-theme\.cache$'
find /usr -xdev | grep -Ev "$caches" | sort >"$work/usr-before"
dpkg -i "$deb"
installed=1

desktop-file-validate /usr/share/applications/brevlin.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/net.quillmoor.brevlin.metainfo.xml || fail "appstreamcli validate"
for page in brevlin brevlin-sheet brevlin-spk; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page does not find the installed page"
done
# The help page in every shipped language: English as help.htm, the others as help-<catalogue>.htm.
for catalogue in "$root"/translations/*.po; do
    language=$(basename "$catalogue" .po)
    page=/usr/share/brevlin/help-$language.htm
    [ "$language" != en ] || page=/usr/share/brevlin/help.htm
    cmp -s "$page" "$root/data/$(basename "$page")" || fail "$page is not the help page of data/"
done
cmp -s /usr/share/brevlin/help.css "$root/data/help.css" || fail "the help pages' style sheet is not installed"

formats=$(/usr/bin/brevlin-sheet formats)
count=$(wc -l <<<"$formats")
[ "$count" -eq 72 ] || fail "brevlin-sheet formats lists $count formats"
grep -qx $'19\t35 x 45 mm (Czech Republic)\t35x45' <<<"$formats" || fail "brevlin-sheet formats lacks format 19"
completed=$(bash --norc -c 'source /usr/share/bash-completion/completions/brevlin-sheet
    COMP_WORDS=(brevlin-sheet ""); COMP_CWORD=1; _brevlin_sheet; echo "${COMPREPLY[*]}"')
[ "$completed" = "formats frame layout make print --help" ] || fail "bash completion of brevlin-sheet offers \"$completed\""

# A picture of the 35 x 45 mm format's proportions, made by the installed tool: one photo filling its page.
/usr/bin/brevlin-sheet make "$root/fuzz/corpus/picture/baseline.jpg" --format 19 --page-dots 350,450 --dpi 254 \
    -o "$work/portrait.jpg"

# The installed program, as a French-speaking user with nothing stored starts it from a file manager, and with
# the translators' template asked for. It ends by itself once its start-up is done.
home=$work/home
mkdir -p "$home"
mkdir -m 700 "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=fr_FR.UTF-8 QT_QPA_PLATFORM=offscreen CUPS_SERVER="$CUPS_SERVER" \
    BREVLIN_UPDATE_URL=http://127.0.0.1:9 BREVLIN_QUIT_WHEN_STARTED=1 \
    timeout 120 /usr/bin/brevlin -co "$work/portrait.jpg" || fail "/usr/bin/brevlin did not end cleanly"
data=$home/.local/share/Quillmoor/Brevlin
log=$data/Brevlin.log
[ -f "$log" ] || fail "the program wrote no log in $data"
messages=$(cut -f3- "$log" | tr -d '\r')
expect() {  # expect LINE: the log holds a line whose message is LINE
    grep -qxF "$1" <<<"$messages" || { echo "$messages" >&2; fail "the log lacks \"$1\""; }
}
expect "Portable : No"
expect "Language files : 9 in /usr/share/brevlin/"
expect "Help page : /usr/share/brevlin/help.htm"
expect "Selecting format : 35 x 45 mm (République tchèque)"
expect "Loading : $work/portrait.jpg"
expect "Actual aspect ratio : 0.78, target aspect ratio : 0.78"
# The template goes where the user may write, never among the installed files.
template=$(/usr/bin/brevlin-spk dump "$data/BVN_ORIGINAL.SPK") || fail "no template in $data"
grep -q '"Print Now"' <<<"$template" || fail "the template lacks the built-in texts"
[ ! -e /usr/share/brevlin/BVN_ORIGINAL.SPK ] || fail "the template was written into /usr/share/brevlin"

dpkg -r brevlin
installed=0
find /usr -xdev | grep -Ev "$caches" | sort >"$work/usr-after"
if ! diff -u "$work/usr-before" "$work/usr-after" >&2; then
    fail "removing the package left /usr changed"
fi
for cache in /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache; do
    [ ! -f "$cache" ] || ! grep -q brevlin "$cache" || fail "$cache still names brevlin"
done
echo "package test: $(basename "$deb") installs, runs from /usr and goes without a trace"
