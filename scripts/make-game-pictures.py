#!/usr/bin/env python3
"""Draws the launcher's game pictures into ui/public.

  classes/{class}.svg               class emblems (64 x 64 SVG)
  races/{race}.svg                  race emblems (64 x 64 SVG)
  icons/class/{class}.png           class icons, 90 x 90 ("death knight.png" keeps its blank)
  icons/race/{race}-{sex}.webp      race portraits, 128 x 128
  icons/character/{slot}.gif        equipment-slot placeholders, 56 x 56
  icons/faction/{faction}.png       faction icons, 64 x 64

Every shape is drawn here from path data on a 64 x 64 grid; the same paths go into the SVG files
and, through ImageMagick's -draw, into the raster files. The pictures are committed; run this only
to change them:  python3 scripts/make-game-pictures.py   (needs ImageMagick with WebP support).
"""
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "public")
GOLD = "#c8960a"
GOLD_LIGHT = "#f5cc50"
INK = "#fff8e6"
DARK = "#111010"

# A glyph is a list of parts: (kind, path, colour role, stroke width). kind "fill" fills the path,
# "stroke" draws its outline; the role "fg" is the glyph colour, "bg" the backdrop colour (cut-outs).


def circle(cx, cy, r):
    return f"M{cx - r} {cy} A{r} {r} 0 1 0 {cx + r} {cy} A{r} {r} 0 1 0 {cx - r} {cy} Z"


SWORD = [
    ("fill", "M32 8 L36.5 15 L36.5 40 L27.5 40 L27.5 15 Z", "fg", 0),
    ("fill", "M19 40 L45 40 L45 45 L19 45 Z", "fg", 0),
    ("fill", "M29.5 45 L34.5 45 L34.5 53 L29.5 53 Z", "fg", 0),
    ("fill", circle(32, 56, 3.5), "fg", 0),
    ("stroke", "M32 16 L32 38", "bg", 1.2),
]
BOW = [
    ("stroke", "M22 10 Q50 32 22 54", "fg", 3.5),
    ("stroke", "M22 10 L22 54", "fg", 1.2),
    ("stroke", "M12 32 L48 32", "fg", 2.5),
    ("fill", "M47 26.5 L57 32 L47 37.5 Z", "fg", 0),
    ("fill", "M10 27 L17 32 L10 37 L14 32 Z", "fg", 0),
]
SHIELD = [("fill", "M32 8 L51 15 L49 36 C47 46 40 52 32 57 C24 52 17 46 15 36 L13 15 Z", "fg", 0)]

CLASS_GLYPHS = {
    "warrior": SWORD,
    "paladin": [
        ("fill", "M18 12 L46 12 L46 27 L18 27 Z", "fg", 0),
        ("fill", "M29.5 27 L34.5 27 L34.5 52 L29.5 52 Z", "fg", 0),
        ("fill", "M26 50 L38 50 L38 55 L26 55 Z", "fg", 0),
        ("stroke", "M24 16 L24 23 M40 16 L40 23", "bg", 1.5),
    ],
    "hunter": BOW,
    "rogue": [
        ("fill", "M45 12 L48 15 L28 41 L23 36 Z", "fg", 0),
        ("fill", "M18 35 L29 46 L27 48 L16 37 Z", "fg", 0),
        ("fill", "M22 44 L15 51 L17 53 L24 46 Z", "fg", 0),
        ("fill", "M19 12 L16 15 L36 41 L41 36 Z", "fg", 0),
        ("fill", "M46 35 L35 46 L37 48 L48 37 Z", "fg", 0),
        ("fill", "M42 44 L49 51 L47 53 L40 46 Z", "fg", 0),
    ],
    "priest": [
        ("stroke", circle(32, 17, 8), "fg", 3),
        ("fill", "M29 29 L35 29 L35 37 L44 37 L44 43 L35 43 L35 57 L29 57 L29 43 L20 43 L20 37 L29 37 Z", "fg", 0),
    ],
    "deathknight": [
        ("stroke", "M32 9 L32 55 M19 19 L45 45 M45 19 L19 45", "fg", 3.5),
        ("stroke", "M26 9 L32 15 L38 9 M26 55 L32 49 L38 55 M9 26 L15 32 L9 38 M55 26 L49 32 L55 38", "fg", 2.5),
    ],
    "shaman": [("fill", "M37 7 L18 36 L30 36 L24 57 L47 26 L35 26 L41 7 Z", "fg", 0)],
    "mage": [
        ("fill", "M32 8 L36 28 L56 32 L36 36 L32 56 L28 36 L8 32 L28 28 Z", "fg", 0),
        ("fill", "M48 9 L49.5 14.5 L55 16 L49.5 17.5 L48 23 L46.5 17.5 L41 16 L46.5 14.5 Z", "fg", 0),
    ],
    "warlock": [
        ("fill", "M32 7 C37 17 47 22 45 36 C44 47 38 53 32 56 C26 53 19 47 19 36 C19 28 25 23 26 15 C29 21 30 25 31 28 C34 21 34 14 32 7 Z", "fg", 0),
        ("fill", "M32 34 C35 39 38 42 37 47 C36 51 34 53 32 54 C30 53 27 51 27 47 C27 43 30 41 32 34 Z", "bg", 0),
    ],
    "druid": [
        ("fill", "M13 51 C13 27 29 12 53 11 C53 35 38 51 13 51 Z", "fg", 0),
        ("stroke", "M15 49 L45 19 M27 37 L27 27 M33 31 L41 31 M22 42 L30 43", "bg", 1.8),
    ],
}

CLASSES = [
    # badge stem, icon file name, colour
    ("deathknight", "death knight", "#c41f3b"),
    ("druid", "druid", "#ff7d0a"),
    ("hunter", "hunter", "#abd473"),
    ("mage", "mage", "#69ccf0"),
    ("paladin", "paladin", "#f58cba"),
    ("priest", "priest", "#e8e8e8"),
    ("rogue", "rogue", "#fff569"),
    ("shaman", "shaman", "#0070de"),
    ("warlock", "warlock", "#9482c9"),
    ("warrior", "warrior", "#c79c6e"),
]

# race stem, faction, monogram, skin tone, hair tone, features ("ears", "horns", "tusks", "beard")
RACES = [
    ("bloodelf", "horde", "BE", "#f0c8a0", "#e8c050", {"ears"}),
    ("draenei", "alliance", "Dr", "#9fb4e8", "#3c3c78", {"horns"}),
    ("dwarf", "alliance", "Dw", "#e8b890", "#a0522d", {"beard"}),
    ("gnome", "alliance", "Gn", "#f0d0b0", "#e070c0", {"ears_small"}),
    ("goblin", "horde", "Go", "#8cbc50", "#303030", {"ears_wide"}),
    ("human", "alliance", "Hu", "#f0c8a0", "#6b4226", set()),
    ("nightelf", "alliance", "NE", "#a890d8", "#40a0a0", {"ears"}),
    ("orc", "horde", "Or", "#6e9a40", "#202020", {"tusks"}),
    ("tauren", "horde", "Ta", "#8b5a3c", "#4a2a18", {"horns_wide"}),
    ("troll", "horde", "Tr", "#5a8cb4", "#d04040", {"tusks", "ears_wide"}),
    ("undead", "horde", "Ud", "#a8b0a0", "#505a48", {"hollow"}),
    ("worgen", "alliance", "Wo", "#7a6a5a", "#4a3a2a", {"wolf"}),
]

FACTION_COLOUR = {"alliance": "#2f5fb3", "horde": "#a3201b"}

SLOT_GLYPHS = {
    "head": [("fill", "M15 42 C15 22 23 13 32 13 C41 13 49 22 49 42 L42 42 L42 34 L22 34 L22 42 Z", "fg", 0),
             ("fill", "M30 34 L34 34 L34 47 L30 47 Z", "fg", 0)],
    "neck": [("fill", "M16 12 C16 34 48 34 48 12 L44 12 C44 29 20 29 20 12 Z", "fg", 0),
             ("fill", "M32 31 L39 41 L32 53 L25 41 Z", "fg", 0)],
    "shoulders": [("fill", "M7 42 C7 27 17 20 28 22 L28 42 Z", "fg", 0), ("fill", "M57 42 C57 27 47 20 36 22 L36 42 Z", "fg", 0)],
    "body": [("fill", "M22 11 L42 11 L50 54 L32 47 L14 54 Z", "fg", 0), ("stroke", "M26 11 C26 16 38 16 38 11", "bg", 1.5)],
    "chest": [("fill", "M18 13 L26 13 L32 20 L38 13 L46 13 L53 24 L46 30 L46 53 L18 53 L18 30 L11 24 Z", "fg", 0)],
    "tabard": [("fill", "M19 11 L45 11 L45 50 L32 57 L19 50 Z", "fg", 0), ("fill", "M32 23 L39 32 L32 41 L25 32 Z", "bg", 0)],
    "wrists": [("fill", "M19 14 L45 14 L43 50 L21 50 Z", "fg", 0), ("stroke", "M20 24 L44 24 M21 40 L43 40", "bg", 2)],
    "hands": [("fill", "M20 56 L20 30 L21 15 L25.5 15 L27 28 L28 10 L32.5 10 L33 28 L34.5 12 L39 12 L38.5 29 L40.5 17 L44.5 17 L44 35 L50 28 L53.5 31 L44 46 L42 56 Z", "fg", 0)],
    "waist": [("fill", "M7 25 L57 25 L57 39 L7 39 Z", "fg", 0), ("stroke", "M25 22 L39 22 L39 42 L25 42 Z", "bg", 3)],
    "legs": [("fill", "M20 9 L44 9 L46 55 L36 55 L32 25 L28 55 L18 55 Z", "fg", 0)],
    "feet": [("fill", "M21 9 L36 9 L36 39 L53 45 L53 55 L21 55 Z", "fg", 0)],
    "finger": [("stroke", circle(32, 39, 12), "fg", 4.5), ("fill", "M32 11 L39 19 L32 26 L25 19 Z", "fg", 0)],
    "trinket": [("fill", "M19 24 L26 13 L38 13 L45 24 L32 53 Z", "fg", 0), ("stroke", "M19 24 L45 24 M26 13 L32 24 L38 13 M32 24 L32 53", "bg", 1.5)],
    "mainhand": SWORD,
    "offhand": SHIELD + [("stroke", "M32 14 L32 50 M19 26 L45 26", "bg", 2.5)],
    "ranged": BOW,
}


def svg_parts(parts, fg, bg):
    out = []
    for kind, d, role, width in parts:
        colour = fg if role == "fg" else bg
        if kind == "fill":
            out.append(f'<path d="{d}" fill="{colour}"/>')
        else:
            out.append(f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')
    return "\n  ".join(out)


def draw_args(parts, fg, bg, size, offset=0.0, scale_to=None):
    """ImageMagick -draw arguments for parts on a size x size canvas (the 64 grid scaled)."""
    s = (scale_to or size) / 64.0
    args = ["-stroke-linecap" if False else "-strokewidth", "1"]
    args = []
    for kind, d, role, width in parts:
        colour = fg if role == "fg" else bg
        if kind == "fill":
            args += ["-fill", colour, "-stroke", "none"]
        else:
            args += ["-fill", "none", "-stroke", colour, "-strokewidth", str(width)]
        args += ["-draw", f"affine {s},0,0,{s},{offset},{offset} path '{d}'"]
    return args


def im(*args):
    subprocess.run(["convert", *args], check=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def class_pictures():
    for stem, icon, colour in CLASSES:
        glyph = CLASS_GLYPHS[stem]
        write(
            os.path.join(ROOT, "classes", f"{stem}.svg"),
            f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <defs>
    <radialGradient id="g" cx="50%" cy="35%" r="70%">
      <stop offset="0" stop-color="{colour}"/>
      <stop offset="1" stop-color="{DARK}"/>
    </radialGradient>
  </defs>
  <circle cx="32" cy="32" r="30" fill="url(#g)" stroke="{GOLD}" stroke-width="2.5"/>
  <g transform="translate(12.8 12.8) scale(0.6)">
  {svg_parts(glyph, INK, "#2a1a10")}
  </g>
</svg>
""",
        )
        out = os.path.join(ROOT, "icons", "class", f"{icon}.png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        # A rounded tile in the class colour, the glyph in light ink with a soft shadow under it.
        im(
            "-size", "90x90", f"radial-gradient:{colour}-{DARK}",
            "(", "-size", "90x90", "xc:none", "-fill", "white", "-draw", "roundrectangle 0,0 89,89 14,14", ")",
            "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-compose", "Over",
            "(", "-size", "90x90", "xc:none", *draw_args(glyph, "#000000a0", "#00000000", 90, offset=15.5, scale_to=62), "-blur", "0x2", ")",
            "-composite",
            *draw_args(glyph, INK, "#3a2414", 90, offset=14, scale_to=62),
            "-fill", "none", "-stroke", GOLD, "-strokewidth", "3", "-draw", "roundrectangle 2,2 87,87 12,12",
            f"PNG32:{out}",
        )


def portrait_parts(features, female, skin, hair):
    """A head-and-shoulders bust on the 64 grid."""
    parts = []
    if female:
        parts.append(("fill", "M17 40 C15 22 22 11 32 11 C42 11 49 22 47 40 L47 52 L17 52 Z", "hair", 0))
    parts.append(("fill", "M10 64 C10 52 19 46 32 46 C45 46 54 52 54 64 Z", "cloth", 0))
    parts.append(("fill", "M28 40 L36 40 L36 48 L28 48 Z", "skin", 0))
    if "ears" in features:
        parts.append(("fill", "M21 30 L8 20 L22 36 Z", "skin", 0))
        parts.append(("fill", "M43 30 L56 20 L42 36 Z", "skin", 0))
    if "ears_wide" in features:
        parts.append(("fill", "M21 29 L6 26 L21 36 Z", "skin", 0))
        parts.append(("fill", "M43 29 L58 26 L43 36 Z", "skin", 0))
    if "ears_small" in features:
        parts.append(("fill", "M21 30 L14 25 L22 35 Z", "skin", 0))
        parts.append(("fill", "M43 30 L50 25 L42 35 Z", "skin", 0))
    if "wolf" in features:
        parts.append(("fill", "M20 22 L18 8 L28 17 Z", "hair", 0))
        parts.append(("fill", "M44 22 L46 8 L36 17 Z", "hair", 0))
        parts.append(("fill", circle(32, 30, 12), "skin", 0))
        parts.append(("fill", "M25 32 L39 32 L36 44 L28 44 Z", "skin", 0))
        parts.append(("fill", circle(32, 41, 2.5), "ink", 0))
    else:
        parts.append(("fill", "M20 30 C20 18 26 14 32 14 C38 14 44 18 44 30 C44 40 38 45 32 45 C26 45 20 40 20 30 Z", "skin", 0))
    if "horns" in features:
        parts.append(("fill", "M24 18 C20 12 22 6 26 4 C25 9 27 13 28 16 Z", "hair", 0))
        parts.append(("fill", "M40 18 C44 12 42 6 38 4 C39 9 37 13 36 16 Z", "hair", 0))
    if "horns_wide" in features:
        parts.append(("fill", "M22 20 C12 20 8 14 8 7 C12 12 16 14 24 15 Z", "ink_light", 0))
        parts.append(("fill", "M42 20 C52 20 56 14 56 7 C52 12 48 14 40 15 Z", "ink_light", 0))
    if not female and "wolf" not in features:
        parts.append(("fill", "M20 26 C20 16 26 12 32 12 C38 12 44 16 44 26 C40 20 24 20 20 26 Z", "hair", 0))
    if female and "wolf" not in features:
        parts.append(("fill", "M20 27 C20 16 26 12 32 12 C38 12 44 16 44 27 C40 19 34 18 32 22 C30 18 24 19 20 27 Z", "hair", 0))
    if "beard" in features:
        parts.append(("fill", "M21 33 C22 44 27 52 32 54 C37 52 42 44 43 33 C40 40 24 40 21 33 Z", "hair", 0))
    if "tusks" in features:
        parts.append(("fill", "M26 40 L24 33 L28 38 Z", "ink_light", 0))
        parts.append(("fill", "M38 40 L40 33 L36 38 Z", "ink_light", 0))
    eye = "glow" if "hollow" in features or "ears" in features else "ink"
    parts.append(("fill", circle(27, 30, 1.8), eye, 0))
    parts.append(("fill", circle(37, 30, 1.8), eye, 0))
    return parts


def race_pictures():
    for stem, faction, letters, skin, hair, features in RACES:
        colour = FACTION_COLOUR[faction]
        write(
            os.path.join(ROOT, "races", f"{stem}.svg"),
            f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <path d="M32 3 L57 12 L54 38 C51 50 42 57 32 61 C22 57 13 50 10 38 L7 12 Z" fill="{colour}" stroke="{GOLD}" stroke-width="3"/>
  <path d="M32 9 L51 16 L49 37 C47 46 40 52 32 55 C24 52 17 46 15 37 L13 16 Z" fill="none" stroke="{GOLD_LIGHT}" stroke-opacity="0.4" stroke-width="1"/>
  <text x="32" y="40" text-anchor="middle" font-family="Georgia, serif" font-size="20" font-weight="700" fill="{INK}">{letters}</text>
</svg>
""",
        )
        for sex in ("male", "female"):
            roles = {"skin": skin, "hair": hair, "cloth": colour, "ink": "#1a1410", "ink_light": "#efe6d0", "glow": "#9fe8ff"}
            args = []
            s = 128 / 64.0
            for kind, d, role, width in portrait_parts(features, sex == "female", skin, hair):
                args += ["-fill", roles[role], "-stroke", "none", "-draw", f"affine {s},0,0,{s},0,0 path '{d}'"]
            out = os.path.join(ROOT, "icons", "race", f"{stem}-{sex}.webp")
            os.makedirs(os.path.dirname(out), exist_ok=True)
            im(
                "-size", "128x128", f"radial-gradient:{colour}-{DARK}",
                *args,
                "-fill", "none", "-stroke", GOLD, "-strokewidth", "4", "-draw", "rectangle 2,2 125,125",
                "-quality", "90", out,
            )


def slot_pictures():
    for name, glyph in SLOT_GLYPHS.items():
        out = os.path.join(ROOT, "icons", "character", f"{name}.gif")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        im(
            "-size", "56x56", "gradient:#2a2620-#14120f",
            *draw_args(glyph, "#8a7a5a", "#1f1c17", 56, offset=8, scale_to=40),
            "-fill", "none", "-stroke", "#3a3428", "-strokewidth", "2", "-draw", "rectangle 1,1 54,54",
            out,
        )


def faction_pictures():
    alliance = [
        ("fill", "M32 6 L54 14 L51 38 C48 50 40 56 32 60 C24 56 16 50 13 38 L10 14 Z", "blue", 0),
        ("stroke", "M32 6 L54 14 L51 38 C48 50 40 56 32 60 C24 56 16 50 13 38 L10 14 Z", "gold", 3),
        ("fill", "M32 16 L35.5 29 L48 32 L35.5 35 L32 50 L28.5 35 L16 32 L28.5 29 Z", "gold_light", 0),
    ]
    horde = [
        ("fill", "M10 8 L22 14 L32 6 L42 14 L54 8 L50 34 C47 46 40 54 32 60 C24 54 17 46 14 34 Z", "red", 0),
        ("stroke", "M10 8 L22 14 L32 6 L42 14 L54 8 L50 34 C47 46 40 54 32 60 C24 54 17 46 14 34 Z", "gold", 3),
        ("fill", "M20 22 L32 30 L44 22 L42 30 L32 38 L22 30 Z", "dark", 0),
        ("fill", "M24 36 L32 44 L40 36 L38 43 L32 50 L26 43 Z", "dark", 0),
    ]
    colours = {"blue": "#2f5fb3", "red": "#a3201b", "gold": GOLD, "gold_light": GOLD_LIGHT, "dark": "#1a0a08"}
    for name, parts in (("alliance", alliance), ("horde", horde)):
        args = []
        s = 1.0
        for kind, d, role, width in parts:
            c = colours[role]
            if kind == "fill":
                args += ["-fill", c, "-stroke", "none"]
            else:
                args += ["-fill", "none", "-stroke", c, "-strokewidth", str(width)]
            args += ["-draw", f"affine {s},0,0,{s},0,0 path '{d}'"]
        out = os.path.join(ROOT, "icons", "faction", f"{name}.png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        im("-size", "64x64", "xc:none", *args, f"PNG32:{out}")


def main():
    class_pictures()
    race_pictures()
    slot_pictures()
    faction_pictures()
    print("pictures written under", os.path.normpath(ROOT))


if __name__ == "__main__":
    sys.exit(main())
