#!/usr/bin/env bash
# Runs the given test functions of a window test program on screens of other sizes, each an X server of
# its own with a window manager: 1024x768, 1366x768 and 1920x1080, and screens with two screen pixels to
# each window pixel (QT_SCALE_FACTOR=2): 1920x1080 (as small as 960x540 in window pixels), 2560x1600,
# 2732x1536 and 3840x2160.
set -uo pipefail
program=${1:?test program}
shift
status=0
for screen in 1024x768:1 1366x768:1 1920x1080:1 1920x1080:2 2560x1600:2 2732x1536:2 3840x2160:2; do
    size=${screen%:*}
    scale=${screen#*:}
    display=:$((200 + RANDOM % 300))
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=$display openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    echo "== screen $size, scale $scale"
    DISPLAY=$display QT_SCALE_FACTOR=$scale "$program" "$@" || {
        status=1
        echo "FAIL!  on the screen $size at scale $scale"
    }
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
done
exit $status
