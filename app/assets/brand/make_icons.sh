#!/usr/bin/env bash
# Draws the application icon at 1024 px and writes the sizes the client ships (ImageMagick 6).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
S=1024
R=235 # corner radius: 22 of 96

# Brand gradient, top left (#6D5CE8) to bottom right (#8B7BF5).
convert -size ${S}x${S} -define gradient:angle=135 gradient:'#6D5CE8'-'#8B7BF5' "$work/bg.png"
# Rounded-square mask.
convert -size ${S}x${S} xc:black -fill white -draw "roundrectangle 0,0,$((S-1)),$((S-1)),$R,$R" "$work/mask.png"

# Artwork in white: hazy peaks behind, a boat with two sails on a wave.
convert -size ${S}x${S} xc:none \
  -fill 'rgba(255,255,255,0.28)' -draw "polygon 120,640 330,330 540,640" \
  -fill 'rgba(255,255,255,0.28)' -draw "polygon 470,640 700,280 930,640" \
  -fill white -draw "polygon 530,210 530,630 770,630" \
  -fill 'rgba(255,255,255,0.85)' -draw "polygon 490,300 490,630 300,630" \
  -fill white -draw "path 'M 220,670 L 804,670 Q 770,780 670,800 L 354,800 Q 254,780 220,670 Z'" \
  -stroke white -strokewidth 28 -fill none \
  -draw "path 'M 180,870 Q 290,825 400,870 T 620,870 T 840,870'" \
  "$work/art.png"

convert "$work/bg.png" "$work/art.png" -composite "$work/mask.png" -alpha off -compose CopyOpacity -composite \
  "$work/icon.png"
for size in 32 64 256; do
  convert "$work/icon.png" -filter Lanczos -resize ${size}x${size} -strip "app_icon_${size}.png"
done
# The host's Windows icon resource, in the sizes the shell asks for.
convert app_icon_256.png -define icon:auto-resize=256,128,64,48,32,24,16 ../../../host/qor_publish.ico
