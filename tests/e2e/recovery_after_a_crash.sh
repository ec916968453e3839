#!/usr/bin/env bash
# A crash loses no stamp: the program times ten lines by keyboard and is killed without a chance to save
# (kill -9); started again, it offers the stamps back when the text file is read, Recover (the default
# button, Return) puts them on the lines, and Ctrl+Z ten times and Ctrl+Y ten times undo and redo them
# one by one. Every state is saved and compared byte for byte. $1 is a build folder, installed into a
# prefix of its own first.
set -euo pipefail
build=${1:?build folder}
work=$(mktemp -d)
prefix=$work/prefix
cleanup() { [ -n "${program:-}" ] && kill -9 "$program" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$prefix/bin/framequill
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/e2e/lib.sh"
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
mkdir "$XDG_CONFIG_HOME" "$TMPDIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"

ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -t 10 -c:v mpeg4 -q:v 2 \
    "$work/video.avi"
for n in $(seq 12); do printf 'line %d\n' "$n"; done > "$work/lines.txt"

save_as() {
    key alt+s
    choose "$1"
    sleep 0.5
}
# The lines as saved after the first `steps` stamps: Begin on line 1 at 10, then Next at 20, 30, ...
expected() {
    local steps=$1 n
    for n in $(seq 12); do
        if [ "$n" -lt "$steps" ]; then
            printf '{%d}{%d}line %d\r\n' $((n * 10)) $(((n + 1) * 10)) "$n"
        elif [ "$n" -eq "$steps" ]; then
            printf '{%d}{}line %d\r\n' $((n * 10)) "$n"
        else
            printf '{}{}line %d\r\n' "$n"
        fi
    done
}
failures=0
compare() {
    if ! cmp -s "$1" "$2"; then
        echo "$3: the saved script differs from the expected one:"
        diff <(cat -A "$1") <(cat -A "$2" 2>/dev/null || true) | head -n 10 || true
        failures=$((failures + 1))
    fi
}

start_program "$installed" "$work/log"
xdotool windowactivate --sync "$main"
key alt+t
choose "$work/lines.txt"
key alt+v
choose "$work/video.avi"
sleep 2
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 60 74 click 1
sleep 0.3
# Begin on line 1 at frame 10, then Next at 20, 30, ... 100: ten stamps.
frame_field_goto 10
key alt+b
for frame in $(seq 20 10 100); do
    frame_field_goto "$frame"
    key alt+n
done
# Within a second every stamp is on disk; then the program dies without a word.
sleep 1.5
kill -9 "$program"
wait "$program" 2>/dev/null || true
program=

start_program "$installed" "$work/log2"
xdotool windowactivate --sync "$main"
key alt+t
choose "$work/lines.txt"
sleep 1
question=$(xdotool getactivewindow getwindowname)
[ "$question" = Framequill ] || { echo "no recovery question came: $question"; failures=$((failures + 1)); }
key Return
save_as "$work/recovered.sub"
expected 10 > "$work/expected10.sub"
compare "$work/expected10.sub" "$work/recovered.sub" "recovered"

for _ in $(seq 10); do key ctrl+z; done
save_as "$work/undone.sub"
expected 0 > "$work/expected0.sub"
compare "$work/expected0.sub" "$work/undone.sub" "undone ten times"
for _ in $(seq 10); do key ctrl+y; done
save_as "$work/redone.sub"
compare "$work/expected10.sub" "$work/redone.sub" "redone ten times"

# Saved: nothing is left to recover.
left=$(find "$XDG_STATE_HOME" -name '*.journal')
if [ -n "$left" ]; then
    echo "a journal is left after the save: $left"
    failures=$((failures + 1))
fi
close_main_window
if [ "$exit_status" != 0 ]; then echo "closing the main window: $exit_status"; failures=$((failures + 1)); fi
echo "$((6 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
