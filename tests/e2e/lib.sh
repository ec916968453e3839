# Shared by the tests that drive the program as a person would, on the X display the test runs on.

key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }

# The file dialogs take a typed full path.
choose() {
    sleep 1
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
    key Return
}

# Types a frame into the main window's frame field and presses Alt+G.
frame_field_goto() {
    xdotool windowactivate --sync "$main"
    xdotool mousemove --window "$main" 40 428 click 1
    xdotool key ctrl+a
    xdotool type "$1"
    key alt+g
    sleep 0.5
}

# Starts the program given as $1 with its output in $2, and waits until the splash is over and both
# windows are up; sets program, main and video.
start_program() {
    "$1" >"$2" 2>&1 &
    program=$!
    main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Framequill$' | head -n 1)
    video=$(timeout 30 xdotool search --sync --onlyvisible --name '^Video$' | head -n 1)
    if [ -z "$main" ] || [ -z "$video" ]; then
        echo "the program's windows did not come up:"
        cat "$2"
        exit 1
    fi
    sleep 0.5
}

# Waits for the program to end and sets exit_status to its exit status, or to "running" when it has not
# ended within five seconds.
wait_for_exit() {
    exit_status=running
    for _ in $(seq 50); do
        if ! kill -0 "$program" 2>/dev/null || [ "$(ps -o stat= -p "$program")" = Z ]; then
            exit_status=0
            wait "$program" || exit_status=$?
            program=
            return
        fi
        sleep 0.1
    done
}

# Closes the main window the way a user does, through the window manager (Alt+F4 under openbox), and
# waits for the program to end.
close_main_window() {
    xdotool windowactivate --sync "$main"
    xdotool key alt+F4
    wait_for_exit
}
