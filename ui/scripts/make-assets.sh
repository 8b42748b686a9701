#!/usr/bin/env bash
# Draws the launcher's small pictures into ui/public: class and race emblems (SVG), class icons
# (PNG, 90 x 90), race portraits (WebP), equipment-slot placeholders (GIF) and faction icons (PNG).
# The pictures are committed; run this only to change them. Needs ImageMagick with WebP support.
set -euo pipefail
cd "$(dirname "$0")/.."
out=public
IM=convert
FONT=DejaVu-Serif-Bold
mkdir -p "$out/classes" "$out/races" "$out/icons/class" "$out/icons/race" "$out/icons/character" "$out/icons/faction"

# class id | icon file name | colour | letters
classes=(
  "deathknight|death knight|#c41f3b|DK"
  "druid|druid|#ff7d0a|Dr"
  "hunter|hunter|#abd473|Hu"
  "mage|mage|#69ccf0|Ma"
  "paladin|paladin|#f58cba|Pa"
  "priest|priest|#f0f0f0|Pr"
  "rogue|rogue|#fff569|Ro"
  "shaman|shaman|#0070de|Sh"
  "warlock|warlock|#9482c9|Wl"
  "warrior|warrior|#c79c6e|Wa"
)

for row in "${classes[@]}"; do
  IFS='|' read -r id file colour letters <<<"$row"
  cat >"$out/classes/$id.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <defs>
    <radialGradient id="g" cx="50%" cy="35%" r="65%">
      <stop offset="0" stop-color="$colour" stop-opacity="0.95"/>
      <stop offset="1" stop-color="#111010"/>
    </radialGradient>
  </defs>
  <circle cx="32" cy="32" r="29" fill="url(#g)" stroke="#c8960a" stroke-width="3"/>
  <circle cx="32" cy="32" r="24" fill="none" stroke="#f5cc50" stroke-opacity="0.35" stroke-width="1"/>
  <text x="32" y="40" text-anchor="middle" font-family="Georgia, serif" font-size="22" font-weight="700" fill="#fff8e6">$letters</text>
</svg>
SVG
  "$IM" -size 90x90 radial-gradient:"$colour"-'#111010' \
    \( -size 90x90 xc:none -fill white -draw "roundrectangle 0,0 89,89 14,14" \) -alpha off -compose CopyOpacity -composite \
    -fill none -stroke '#c8960a' -strokewidth 3 -draw "roundrectangle 2,2 87,87 12,12" \
    -font "$FONT" -pointsize 34 -fill '#fff8e6' -stroke '#00000080' -strokewidth 1 -gravity center -annotate +0+2 "$letters" \
    "PNG32:$out/icons/class/$file.png"
done

# race id | faction | letters
races=(
  "bloodelf|horde|BE" "draenei|alliance|Dr" "dwarf|alliance|Dw" "gnome|alliance|Gn"
  "goblin|horde|Go" "human|alliance|Hu" "nightelf|alliance|NE" "orc|horde|Or"
  "tauren|horde|Ta" "troll|horde|Tr" "undead|horde|Ud" "worgen|alliance|Wo"
)

for row in "${races[@]}"; do
  IFS='|' read -r id faction letters <<<"$row"
  if [ "$faction" = alliance ]; then colour='#2f5fb3'; else colour='#a3201b'; fi
  cat >"$out/races/$id.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <path d="M32 3 L57 12 L54 38 C51 50 42 57 32 61 C22 57 13 50 10 38 L7 12 Z" fill="$colour" stroke="#c8960a" stroke-width="3"/>
  <path d="M32 9 L51 16 L49 37 C47 46 40 52 32 55 C24 52 17 46 15 37 L13 16 Z" fill="#111010" fill-opacity="0.35"/>
  <text x="32" y="40" text-anchor="middle" font-family="Georgia, serif" font-size="20" font-weight="700" fill="#f5cc50">$letters</text>
</svg>
SVG
  for gender in male female; do
    if [ "$gender" = male ]; then sign='♂'; else sign='♀'; fi
    "$IM" -size 64x64 radial-gradient:"$colour"-'#111010' \
      \( -size 64x64 xc:none -fill white -draw "circle 32,32 32,1" \) -alpha off -compose CopyOpacity -composite \
      -fill none -stroke '#c8960a' -strokewidth 2 -draw "circle 32,32 32,2" \
      -font "$FONT" -pointsize 22 -fill '#f5cc50' -stroke none -gravity center -annotate +0-4 "$letters" \
      -font DejaVu-Sans -pointsize 13 -fill '#e8d8b8' -gravity south -annotate +0+6 "$sign" \
      -quality 90 "$out/icons/race/$id-$gender.webp"
  done
done

# equipment slots: slot | short label
slots=(
  "body|Shirt" "chest|Chest" "feet|Feet" "finger|Ring" "hands|Hands" "head|Head" "legs|Legs" "mainhand|Main"
  "neck|Neck" "offhand|Off" "ranged|Ranged" "shoulders|Shldr" "tabard|Tabard" "trinket|Trink" "waist|Waist" "wrists|Wrist"
)
for row in "${slots[@]}"; do
  IFS='|' read -r slot label <<<"$row"
  "$IM" -size 56x56 gradient:'#2a2620'-'#14120f' \
    -fill none -stroke '#5a4a2a' -strokewidth 2 -draw "rectangle 1,1 54,54" \
    -stroke '#00000080' -strokewidth 1 -draw "rectangle 4,4 51,51" \
    -font DejaVu-Sans-Condensed-Bold -pointsize 10 -fill '#a08c66' -stroke none -gravity center -annotate +0+0 "$label" \
    "$out/icons/character/$slot.gif"
done

# factions
for row in "alliance|#2f5fb3|A" "horde|#a3201b|H"; do
  IFS='|' read -r faction colour letter <<<"$row"
  "$IM" -size 64x64 xc:none -fill "$colour" -stroke '#c8960a' -strokewidth 3 \
    -draw "polygon 32,3 58,12 55,38 32,61 9,38 6,12" \
    -font "$FONT" -pointsize 30 -fill '#f5cc50' -stroke none -gravity center -annotate +0-2 "$letter" \
    "PNG32:$out/icons/faction/$faction.png"
done
