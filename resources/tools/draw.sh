#!/bin/bash
# Draws the program's own images (icons, splash, popup picture, animations) with ImageMagick.
# Run from resources/: bash tools/draw.sh; the results are committed, the build only compiles them in.
set -euo pipefail
cd "$(dirname "$0")/.."
FONT=DejaVu-Sans-Bold
python3 tools/shadow.py images

# icon NAME SIZE COLOUR GLYPH: a rounded tile with a white sign on it
icon() {
  local out=$1 size=$2 colour=$3 glyph=$4
  local r=$((size / 5)) pt=$((size * 11 / 20))
  convert -size "${size}x${size}" xc:none -fill "$colour" -stroke "$(echo "$colour" | sed 's/^#/#/')" \
    -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $r,$r" \
    -fill white -stroke none -font "$FONT" -pointsize "$pt" -gravity center -annotate +0+0 "$glyph" \
    -define png:color-type=6 "$out"
}

icon main/Kassadesk48.png 48 '#2f6db5' 'К'
icon main/menu16.png 16 '#2f6db5' '⌂'
icon main/available-updates-16.png 16 '#e07b00' '↑'
icon main/info-16.png 16 '#2f6db5' 'i'
icon main/info32.png 32 '#2f6db5' 'i'
icon main/error32.png 32 '#c62828' '!'
icon main/downloading-updates-64.png 64 '#e07b00' '↓'
icon main/cashier24.png 24 '#2e7d32' '₽'
icon main/books24.png 24 '#6a1b9a' 'Σ'
icon main/shield24.png 24 '#00695c' 'Ф'
icon main/tax24.png 24 '#8d6e63' '%'
icon main/gears24.png 24 '#455a64' '⚙'
icon main/information24.png 24 '#2f6db5' 'i'
icon main/flash24.png 24 '#f9a825' 'T'
icon main/tools24.png 24 '#5d4037' '⚒'
icon main/preferences24.png 24 '#37474f' '≡'
icon main/rs232.png 24 '#1565c0' 'C'
icon main/usb_connection.png 24 '#1565c0' 'U'
icon main/ethernet.png 24 '#1565c0' 'E'
icon main/wifi.png 24 '#1565c0' 'W'
icon main/plug-disconnect.png 24 '#9e9e9e' '×'

# The window icon, several sizes in one file.
convert main/Kassadesk48.png -define icon:auto-resize=48,32,16 Kassadesk.ico
icon nakopa/nakopa48.png 48 '#00695c' 'Н'
convert nakopa/nakopa48.png -define icon:auto-resize=48,32,16 nakopa/nakopa.ico
rm nakopa/nakopa48.png

# Splash: a calm gradient with the program's name. It is decoded before anything shows: 8-bit,
# without a colour profile, and its rows unfiltered (on a gradient they pack smaller, and undoing
# the filters took more than half the decoding).
convert -size 420x240 gradient:'#6696e3-#2f4f8f' \
  -fill white -font "$FONT" -pointsize 40 -gravity center -annotate +0-18 'Кассадеск' \
  -font DejaVu-Sans -pointsize 14 -annotate +0+30 'Панель управления ККТ' \
  -strip -depth 8 -define png:color-type=2 -define png:compression-filter=0 main/splash.png

# The picture in the popup's bottom-right corner: a faint receipt strip.
convert -size 227x150 xc:none -fill 'rgba(255,255,255,0.35)' \
  -draw 'polygon 140,150 170,20 227,12 227,150' \
  -fill 'rgba(255,255,255,0.25)' -draw 'polygon 175,150 196,60 227,55 227,150' \
  -define png:color-type=6 images/osd_background.png

# spinner OUT COLOUR SIZE: twelve bars turning, like the busy indicator
spinner() {
  local out=$1 colour=$2 size=$3 frames=() f i
  local c=$((size / 2)) inner=$((size * 19 / 100)) outer=$((size / 2 - 1))
  local tmp
  tmp=$(mktemp -d)
  for f in $(seq 0 11); do
    local args=()
    for i in $(seq 0 11); do
      local a alpha
      a=$(( (f - i) * 30 ))
      alpha=$(awk -v i="$i" 'BEGIN { printf "%.2f", 1 - i / 12 }')
      args+=(-fill "rgba($colour,$alpha)" -draw "translate $c,$c rotate $a roundrectangle -2,-$outer 2,-$inner 2,2")
    done
    convert -size "${size}x${size}" xc:white "${args[@]}" "$tmp/f$f.png"
    frames+=("$tmp/f$f.png")
  done
  convert -delay 8 -loop 0 "${frames[@]}" "$out"
  rm -rf "$tmp"
}
spinner nakopa/loading.gif '47,109,181' 32
spinner main/update.gif '224,123,0' 24
spinner main/updateFind.gif '47,109,181' 24
