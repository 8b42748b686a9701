#!/usr/bin/env bash
# Draws the launcher's backdrop (ui/public/backgr.jpg, 1600 x 800: a dusk sky over mountain
# ridges above a lake), its blurred copy (ui/public/backgr-blurred.jpg, see below) and logo
# (ui/public/logo.png, 1024 x 1024: a shield with waves and a "B").
# The pictures are committed; run this only to change them. Needs ImageMagick (Debian imagemagick).
# `make-pictures.sh blurred` only derives the blurred copy again from the backdrop as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
IM=/usr/bin/convert
[ -x "$IM" ] || IM=convert
out=ui/public
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- the backdrop blurred -------------------------------------------------------------------
# What the translucent panels show behind them when the page is painted without compositing,
# where WebKit draws no backdrop-filter (src/platform/README.md, "Drawing without a GPU"). The
# panels blur by 8 CSS pixels; at the default window (1280 x 800) the backdrop, covering the
# window, is drawn at its own scale, so a Gaussian of sigma 8 picture pixels. Stored at half size
# (the page scales it like the backdrop, same aspect): blurred that much it loses under one colour
# step against the full size, and decodes to a quarter of the memory.
blurred() {
  "$IM" "$out/backgr.jpg" -blur 0x8 -resize 50% -quality 90 -strip "$out/backgr-blurred.jpg"
  identify "$out/backgr-blurred.jpg"
}
if [ "${1:-}" = blurred ]; then
  blurred
  exit 0
fi

# --- backdrop -------------------------------------------------------------------------------
"$IM" -size 1600x520 gradient:'#141a3a'-'#e0784a' "$tmp/sky.png"
"$IM" -size 1600x280 gradient:'#2a2f55'-'#0b0e1e' "$tmp/lake.png"
"$IM" "$tmp/sky.png" "$tmp/lake.png" -append "$tmp/base.png"
# stars in the upper sky (fixed seed, so the picture is reproducible)
"$IM" -size 1600x800 xc:black -seed 7 +noise Random -channel R -separate +channel -threshold 99.7% \
  \( -size 1600x800 gradient:white-black -level 0,70% \) -compose Multiply -composite "$tmp/stars.png"
# a low sun glow on the horizon
"$IM" -size 1600x800 xc:none -fill 'rgba(255,190,120,0.55)' -draw "circle 1080,520 1080,430" -blur 0x60 "$tmp/glow.png"
# three mountain ridges, far to near
"$IM" -size 1600x800 xc:none -fill '#3b3566' -draw "polygon 0,520 120,430 260,470 420,360 560,450 700,390 860,470 1000,340 1160,440 1300,380 1460,460 1600,410 1600,520" "$tmp/far.png"
"$IM" -size 1600x800 xc:none -fill '#272447' -draw "polygon 0,520 90,470 220,500 360,420 520,505 660,455 820,520 960,430 1120,500 1260,450 1420,505 1600,460 1600,520" "$tmp/mid.png"
"$IM" -size 1600x800 xc:none -fill '#15142b' -draw "polygon 0,800 0,560 140,520 300,575 470,510 640,590 800,540 980,600 1150,530 1330,585 1480,545 1600,575 1600,800" "$tmp/near.png"
# the ridges mirrored faintly in the lake
"$IM" "$tmp/far.png" -crop 1600x520+0+0 +repage -flip -alpha set -channel A -evaluate multiply 0.25 +channel \
  -background none -gravity north -extent 1600x800-0-520 "$tmp/mirror.png"
"$IM" "$tmp/base.png" "$tmp/stars.png" -compose Screen -composite -compose Over "$tmp/glow.png" -composite "$tmp/far.png" -composite \
  "$tmp/mirror.png" -composite "$tmp/mid.png" -composite "$tmp/near.png" -composite \
  -quality 86 -strip "$out/backgr.jpg"
blurred

# --- logo -----------------------------------------------------------------------------------
shield="path 'M 512,80 C 640,140 770,160 880,160 C 880,520 760,800 512,950 C 264,800 144,520 144,160 C 254,160 384,140 512,80 Z'"
"$IM" -size 1024x1024 xc:none -fill '#c9a45c' -draw "$shield" "$tmp/rim.png"
"$IM" -size 1024x1024 xc:black -fill white -draw "$shield" -morphology Erode Disk:26 "$tmp/inner-mask.png"
"$IM" -size 1024x1024 gradient:'#27306b'-'#0e1433' "$tmp/inner-fill.png"
"$IM" "$tmp/inner-fill.png" "$tmp/inner-mask.png" -alpha off -compose CopyOpacity -composite "$tmp/inner.png"
# two waves across the lower shield
"$IM" -size 1024x1024 xc:none -stroke '#5fb3d9' -strokewidth 30 -fill none \
  -draw "path 'M 200,640 C 300,580 400,700 512,640 C 620,580 720,700 830,640'" \
  -stroke '#3d86b3' -draw "path 'M 240,730 C 330,675 420,785 512,730 C 600,675 690,785 780,730'" "$tmp/waves-raw.png"
"$IM" "$tmp/waves-raw.png" "$tmp/inner.png" -compose DstIn -composite "$tmp/waves.png"
"$IM" -size 1024x1024 xc:none -font DejaVu-Serif-Bold -pointsize 430 -fill '#f1d48f' -stroke '#8a6a2c' -strokewidth 8 \
  -gravity center -annotate +0-70 'B' "$tmp/letter.png"
"$IM" "$tmp/rim.png" "$tmp/inner.png" -composite "$tmp/waves.png" -composite "$tmp/letter.png" -composite \
  -strip "PNG32:$out/logo.png"
identify "$out/backgr.jpg" "$out/logo.png"
