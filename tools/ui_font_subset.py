#!/usr/bin/env python3
"""The page's UI font cut to the glyphs the game can show.

    ui_font_subset.py SOURCE_ROOT FONT OUT        writes the cut font to OUT
    ui_font_subset.py --glyphs SOURCE_ROOT        prints the characters kept

Kept: every printable ASCII character (digits, scores, punctuation, the keys' names) and every other
character that a string literal of the game's code holds (engine, scenes, game, screens, services,
foundation, app, platform, backends). The display names on the board screens are the one text players
type: a name with a character outside these is drawn with the font's missing-glyph box on the page (the
desktop has the whole font); tests/app/ui_font_covers_texts.py checks the cut against every text the game
draws in its runs.
"""
import os
import re
import sys

LAYERS = ("engine", "scenes", "game", "screens", "services", "foundation", "app", "platform", "backends")
# A C++ string literal (with u8/L/u/U prefixes), escapes included; raw strings are not used for texts.
LITERAL = re.compile(r'(?:u8|[LuU])?"((?:[^"\\\n]|\\.)*)"')


def glyphs(root):
    kept = {chr(c) for c in range(0x20, 0x7F)}
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    code = f.read()
                # Quotes inside comments may pair up wrongly: that only keeps a few glyphs more.
                for literal in LITERAL.findall(code):
                    kept.update(ch for ch in literal if ord(ch) >= 0x80 and ch.isprintable())
    return "".join(sorted(kept))


def main(argv):
    if len(argv) == 3 and argv[1] == "--glyphs":
        sys.stdout.write(glyphs(argv[2]) + "\n")
        return 0
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    root, font, out = argv[1:]
    try:
        from fontTools import subset
    except ImportError:
        # Debian's package is for Debian's Python; another python3 may come first on the PATH.
        if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + argv)
        sys.stderr.write("ui_font_subset: fontTools is missing (Debian's python3-fonttools; scripts/setup installs it)\n")
        return 1
    options = subset.Options()
    options.layout_features = ["*"]  # kerning and the rest, as the whole font has them
    options.name_IDs = ["*"]
    options.notdef_outline = True
    loaded = subset.load_font(font, options)
    cutter = subset.Subsetter(options)
    cutter.populate(text=glyphs(root))
    cutter.subset(loaded)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    subset.save_font(loaded, out + ".part", options)
    os.replace(out + ".part", out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
