# Shared by ./run and ./test: installs what is missing and builds a configuration.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The Debian packages the build and the tests use.
PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev)
# The window: SDL2, the console font whose glyphs the build compiles in, Xlib for the window
# tests, and the core X fonts that SDL's Yes/No message box draws with.
PACKAGES+=(libsdl2-dev console-setup-linux libx11-dev xfonts-base)
# Only the window tests: a virtual X server of their own, driven with xdotool.
WINDOW_TEST_PACKAGES=(xvfb xdotool)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq >&2
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build_tree DIR [cmake options...]: configure once, then build. A tree configured with other
# options (or before they were noted) is configured again with these.
build_tree() {
    local dir="$1"
    shift
    local noted="$dir/duver-configure-options"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$noted" 2>/dev/null)" != "$*" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >&2
        printf '%s' "$*" >"$noted"
    fi
    cmake --build "$dir" >&2
}
