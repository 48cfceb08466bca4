#!/usr/bin/env bash
# Regenerates the README's pictures: docs/demo.png of the demo episode (the
# program built by "./setup.sh run" draws 1500 frames in a 960 x 540 window on a
# virtual screen, xvfb-run, at the highest picture quality, and saves the last one) and docs/front-end.png of
# the front end (started without "-Episode" and without profiles: the profile
# screen's name entry showing "PLAYER NAME" over the front-end scene).
#   tools/demo-screenshot.sh [path of the starwake program]
set -euo pipefail
cd "$(dirname "$0")/.."
starwake="${1:-./build/app/starwake}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Starwake"
cat > "$tmp/Starwake/settings.xml" <<'XML'
<Starwake_Settings>
    <m_uiWidth>960</m_uiWidth>
    <m_uiHeight>540</m_uiHeight>
    <m_uiGraphicsQuality>3</m_uiGraphicsQuality>
</Starwake_Settings>
XML
mkdir -p docs
XDG_CONFIG_HOME="$tmp" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$starwake" -Episode 1 -windowed -Frames 1500 -Screenshot "$PWD/docs/demo.png"
XDG_CONFIG_HOME="$tmp" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$starwake" -windowed -Frames 450 -Screenshot "$PWD/docs/front-end.png"
