# Shared by ./run and ./test: installs what is missing and builds a configuration.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The five programs: all that ./run builds.
PROGRAMS=(Klangschaufel Klangtauscher Kappmesser Zeilgraf Fotoschaufel)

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

# build_tree DIR [cmake options...] [-- TARGET...]: configure once, then build the targets, or
# everything when none are named. A tree configured with other options (or before they were
# noted) is configured again with these; the targets are not options, so building a few of them
# and later all of them uses one configuration and builds nothing twice.
build_tree() {
    local dir="$1"
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    if [ $# -gt 0 ]; then shift; fi
    targets=("$@")
    local noted="$dir/duver-configure-options"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$noted" 2>/dev/null)" != "${options[*]}" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >&2
        printf '%s' "${options[*]}" >"$noted"
    fi
    if [ ${#targets[@]} -eq 0 ]; then
        cmake --build "$dir" >&2
    else
        cmake --build "$dir" --target "${targets[@]}" >&2
    fi
}
