#!/usr/bin/env bash
# Regenerates the README's pictures: docs/demo.png of the demo episode (the
# program built by "./setup.sh run" draws 360 frames, while the act's one spoken
# line is up, in a 1280 x 720 window on a
# virtual screen, xvfb-run, at the highest picture quality, and saves the last one) and docs/front-end.png of
# the front end (started without "-Episode" and without profiles: the profile
# screen's name entry showing "PLAYER NAME" over the front-end scene) and
# docs/main-menu.png (the same start with a name typed and Return: the main menu).
# Every picture is the same bytes on every run: a "-Frames" run steps the game
# by a fixed 1/60 s and types its keys at fixed frames.
#   tools/demo-screenshot.sh [path of the starwake program]
set -euo pipefail
cd "$(dirname "$0")/.."
starwake="${1:-./build/app/starwake}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Starwake"
cat > "$tmp/Starwake/settings.xml" <<'XML'
<Starwake_Settings>
    <m_uiWidth>1280</m_uiWidth>
    <m_uiHeight>720</m_uiHeight>
    <m_uiGraphicsQuality>3</m_uiGraphicsQuality>
</Starwake_Settings>
XML
mkdir -p docs
XDG_CONFIG_HOME="$tmp" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$starwake" -Episode 1 -windowed -Frames 360 -Screenshot "$PWD/docs/demo.png"
XDG_CONFIG_HOME="$tmp" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$starwake" -windowed -Frames 450 -Screenshot "$PWD/docs/front-end.png"
rm -rf "$tmp/Starwake/Profiles"
XDG_CONFIG_HOME="$tmp" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$starwake" -windowed -Frames 700 -Type 460 "$(printf 'rovan\r')" -Screenshot "$PWD/docs/main-menu.png"
# The program saves its pictures uncompressed; the same pixels, deflated, are a
# quarter of the size (zlib at one level: the same bytes on every run).
python3 - docs/demo.png docs/front-end.png docs/main-menu.png <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    out, pixels, pos = data[:8], b'', 8
    while pos < len(data):
        size, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b'IDAT':
            pixels += body
            continue
        if kind == b'IEND':
            packed = zlib.compress(zlib.decompress(pixels), 9)
            out += struct.pack('>I', len(packed)) + b'IDAT' + packed + struct.pack('>I', zlib.crc32(b'IDAT' + packed))
        out += struct.pack('>I', size) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    open(path, 'wb').write(out)
PY
