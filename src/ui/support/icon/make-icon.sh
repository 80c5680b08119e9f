#!/usr/bin/env bash
# Draws the program icon (needs ImageMagick): a blue tile holding an answer sheet with a tick.
# Writes tessary.png (256 px, used on the windows) and tessary.ico (16 to 256 px, in the .exe).
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#1d5fbf' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill white -draw 'roundrectangle 60,36 196,220 12,12' \
  -fill '#9db7e0' -draw 'rectangle 84,72 172,80' -draw 'rectangle 84,100 172,108' \
  -draw 'rectangle 84,128 140,136' \
  -fill none -stroke '#e23b2e' -strokewidth 18 -draw 'stroke-linecap round stroke-linejoin round polyline 96,168 122,192 168,144' \
  -strip png32:tessary.png
convert tessary.png -define icon:auto-resize=256,64,48,32,24,16 tessary.ico
