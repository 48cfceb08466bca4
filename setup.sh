#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   ./setup.sh run   install what is missing, build, run the game on the demo episode
#                    (without a display: 1500 frames under xvfb-run, then a screenshot)
#   ./setup.sh test  install what is missing, build with sanitizers, run every test headless
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-run}"
shift || true

./tools/install-deps.sh

jobs="$(nproc)"

# True when OpenGL on this display would be Mesa's software rasteriser.
software_gl() {
  [ -n "${LIBGL_ALWAYS_SOFTWARE:-}" ] && [ "${LIBGL_ALWAYS_SOFTWARE}" != 0 ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 || return 0
  if command -v glxinfo >/dev/null 2>&1; then
    glxinfo -B 2>/dev/null | grep -qiE 'renderer string:.*(llvmpipe|softpipe|swrast|software)' && return 0
    return 1
  fi
  # Without glxinfo: a hardware driver needs a render node this user can open.
  for node in /dev/dri/renderD*; do
    [ -r "$node" ] && [ -w "$node" ] && return 1
  done
  return 0
}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

case "$mode" in
  run)
    # Configure every time: new library folders are picked up when they appear.
    [ -f build/CMakeCache.txt ] && generator=()
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_SANITIZE=OFF -DOV_BUILD_TESTS=OFF >/dev/null
    # Building the program also writes the demo episode into build/Data.
    cmake --build build -j"$jobs" --target starwake
    # The settings file holds no window mode, so the demo always starts windowed.
    args=(-Episode 1 -windowed)
    # A first start on a graphics card shows every effect the demo holds: the
    # highest picture quality. Mesa's software rasteriser (no card, or none this
    # user may open; always so under Xvfb) cannot draw that at a playable rate:
    # there the program keeps its own default quality. Settings already there stay.
    settings="${XDG_CONFIG_HOME:-$HOME/.config}/Starwake/settings.xml"
    if [ ! -e "$settings" ] && ! software_gl; then
      mkdir -p "$(dirname "$settings")"
      printf '<Starwake_Settings>\n    <m_uiGraphicsQuality>3</m_uiGraphicsQuality>\n</Starwake_Settings>\n' >"$settings"
    fi
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
      # With a person in front of it the game starts on the front end: the
      # splash, the profile screen, the main menu, then episode 1.
      exec ./build/app/starwake -windowed "$@"
    fi
    # No display to open a window on: show that the demo runs all the same, on a
    # virtual screen for a fixed number of frames, and keep its last frame.
    echo "No display found (DISPLAY is '${DISPLAY:-}'): running the demo under xvfb-run for 1500 frames instead."
    shot="$PWD/build/starwake-demo.png"
    # No sound card either, as a rule: OpenAL Soft's null back end, as the tests
    # use, so the audio library prints nothing of its own.
    export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
    exec xvfb-run -a -s "-screen 0 1280x720x24" \
      ./build/app/starwake "${args[@]}" -Frames 1500 -Screenshot "$shot" "$@"
    ;;
  test)
    [ -f build-test/CMakeCache.txt ] && generator=()
    # The CI build: a compiler, linker or CMake warning fails it.
    cmake -S . -B build-test "${generator[@]}" -Werror=dev -DCMAKE_BUILD_TYPE=Debug -DOV_SANITIZE=ON -DOV_BUILD_TESTS=ON -DOV_WERROR=ON >/dev/null
    cmake --build build-test -j"$jobs"
    cd build-test
    export ALSOFT_DRIVERS=null
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    # -noreset: by default the virtual screen resets whenever its last client
    # leaves, and drops a client that connects during the reset (its window
    # test then finds no display); tests come and go all the time here.
    exec xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" ctest --output-on-failure -j"$jobs" "$@"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
