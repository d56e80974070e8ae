#!/usr/bin/env bash
# Writes the seed corpus of the font fuzz target (tests/fuzz/corpus/font): small fonts of the
# forms FreeType reads for a user's font file, subset from the DejaVu faces (TrueType outlines,
# with kerning, and the same glyphs as OpenType's CFF outlines), and one that is no font. Needs
# fontTools (python3-fonttools); the files are committed, so this runs only when the seeds change.
set -euo pipefail
cd "$(dirname "$0")"
out=corpus/font
dejavu=/usr/share/fonts/truetype/dejavu
rm -rf "$out"
mkdir -p "$out"
subset() {
  /usr/bin/python3 -m fontTools.subset "$dejavu/$1" --text='Ag 0.75 W%' --output-file="$out/$2" \
    --layout-features='kern' --no-hinting --desubroutinize
}
subset DejaVuSans.ttf sans.ttf
subset DejaVuSerif-Bold.ttf serif-bold.ttf
# The TrueType subset's glyphs redrawn as cubic CFF outlines.
/usr/bin/python3 - "$out/sans.ttf" "$out/sans.otf" <<'PY'
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont

source = TTFont(sys.argv[1])
order = source.getGlyphOrder()
glyphs = source.getGlyphSet()
strings = {}
for name in order:
    pen = T2CharStringPen(glyphs[name].width, glyphs)
    glyphs[name].draw(pen)
    strings[name] = pen.getCharString()
builder = FontBuilder(source["head"].unitsPerEm, isTTF=False)
builder.setupGlyphOrder(order)
builder.setupCharacterMap(source.getBestCmap())
builder.setupCFF("SeedSans", {"FullName": "Seed Sans"}, strings, {})
builder.setupHorizontalMetrics(dict(source["hmtx"].metrics))
builder.setupHorizontalHeader(ascent=source["hhea"].ascent, descent=source["hhea"].descent)
builder.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
builder.setupOS2()
builder.setupPost()
builder.save(sys.argv[2])
PY
printf 'not a font, but text named like one\n' >"$out/text.ttf"
