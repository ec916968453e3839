#!/usr/bin/env bash
# The Debian package as a user gets it, on the X display the test runs on (with a window manager):
# installed with apt, its desktop entry and AppStream data valid where they land, the installed program
# timing the demo by keyboard and closing with status 0, the about window's link opening the installed
# guide, and nothing of it left after a purge. Needs root, or sudo.
set -euo pipefail
deb=$(realpath "${1:?the package}")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d)
cleanup() { [ -n "${program:-}" ] && kill "$program" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
id=io.github.framequill.Framequill
checks=0
failures=0
check() {
    checks=$((checks + 1))
    if "$@"; then :; else echo "failed: $*"; failures=$((failures + 1)); fi
}

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "$deb" >/dev/null
check test -x /usr/bin/framequill
check desktop-file-validate "/usr/share/applications/$id.desktop"
check appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
check test -s /usr/share/man/man1/framequill.1.gz
# The program the desktop entry starts.
check test "$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")" = framequill
check bash "$source_dir/tests/e2e/timing_by_keyboard.sh" /usr/bin/framequill

# The about window's link: the desktop is asked to open the installed guide, which is there.
source "$source_dir/tests/e2e/lib.sh"
mkdir "$work/bin"
printf '#!/bin/sh\necho "$@" >> %s/opened\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH=$work/bin:$PATH start_program /usr/bin/framequill "$work/log"
eval "$(xdotool getwindowgeometry --shell "$main")"
# A right-click on the list, then its first item, About.
xdotool mousemove $((X + 60)) $((Y + 150)) click 3
sleep 0.5
key Down Return
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^FormAbout$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$about")"
# The link's right edge is 335 pixels in, 4 down.
xdotool mousemove $((X + 325)) $((Y + 10)) click 1
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
opened=$(cat "$work/opened" 2>/dev/null || true)
check test "$opened" = "file:///usr/share/doc/framequill/index.html"
check test -s /usr/share/doc/framequill/index.html
# A click on the picture ends the about window.
xdotool mousemove $((X + 150)) $((Y + 150)) click 1
sleep 0.5
close_main_window
check test "$exit_status" = 0

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -q framequill >/dev/null
check test -z "$(dpkg-query -W -f='${Status}' framequill 2>/dev/null | grep -v not-installed || true)"
for left in /usr/bin/framequill /usr/share/doc/framequill /usr/share/man/man1/framequill.1.gz \
    "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/64x64/apps/$id.png"; do
    check test ! -e "$left"
done
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
