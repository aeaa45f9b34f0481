#!/usr/bin/env bash
# window_smoke.sh BIN: the real Windows window under Xvfb, inside a wine virtual desktop where
# keys typed with xdotool reach the window. BIN holds Klangschaufel.exe, window_smoke_program.exe
# and window_probe.exe (which looks at the windows from the Windows side).
#  1. Klangschaufel opens its window (640x400, "Untitled", text drawn); the End key at its
#     prompt ends it with exit code 0.
#  2. A missing file shows the ErrorDialog "Unhandled Error #53"; Return answers Yes, the run
#     goes on to its prompt, and a key ends it with 0; the output it began is finished.
#  3. The end of the user's session while that dialog waits ends the program, and the output it
#     had begun is removed as unfinished.
set -euo pipefail
bin="$1"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d)"
desktop="DuverSmoke$$"
xvfb=""

cleanup() {
    wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
    wine reg delete 'HKCU\Software\Wine\Explorer\Desktops' /v "$desktop" /f >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window smoke test: $*" >&2
    exit 1
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# Every program of this prefix now opens in a virtual desktop on that display.
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$desktop" /d 800x600 /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$desktop" /f </dev/null >/dev/null 2>&1

probe() { wine "$bin/window_probe.exe" "$@" </dev/null; }

# Types a key into the virtual desktop, which hands it to its foreground window.
press() {
    local window
    window="$(xdotool search --sync --name "$desktop - Wine desktop" | head -1)"
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
}

# 1. The window, and the End key at the prompt.
wine "$bin/Klangschaufel.exe" </dev/null >/dev/null 2>&1 &
program=$!
probe window Untitled 640 400 || fail "Klangschaufel's window did not open"
press End
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "Klangschaufel ended with $status after the End key"

# 2. The ErrorDialog, answered Yes with Return.
wine "$bin/window_smoke_program.exe" "Z:$work" </dev/null >/dev/null 2>&1 &
program=$!
probe dialog "Unhandled Error #53" || fail "no ErrorDialog for the missing file"
press Return
probe window Untitled 640 400 || fail "the window is gone after Yes"
for _ in $(seq 100); do [ -f "$work/ja.txt" ] && break; sleep 0.1; done
[ -f "$work/ja.txt" ] || fail "the run did not go on after Return (Yes)"
press space
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status after its prompt"
[ -f "$work/halb.bin" ] || fail "the finished output is gone"

# 3. The session ends while the dialog waits.
rm -f "$work/ja.txt" "$work/halb.bin"
wine "$bin/window_smoke_program.exe" "Z:$work" </dev/null >/dev/null 2>&1 &
program=$!
probe dialog "Unhandled Error #53" || fail "no ErrorDialog for the missing file"
[ -f "$work/halb.bin" ] || fail "the output was not begun before the dialog"
wineboot --end-session </dev/null >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program still runs after the end of the session"
[ ! -e "$work/halb.bin" ] || fail "the unfinished output stays after the end of the session"
[ ! -e "$work/ja.txt" ] || fail "the run went on after the end of the session"
echo "window smoke test passed"
