#!/usr/bin/env python3
"""Generates the standard-14 font tables of both programs from Adobe's Core 14 AFM files.

Both programs draw stamps and labels in WinAnsiEncoding, so both tables come from the
same glyph list (winansi_glyphs); they differ only in layout, each made for its reader.
A glyph with two codes (space at 32 and 160, hyphen at 45 and 173) kerns under both.

Without --winansi it writes the server's pdfkiln/src/pdf/standard_font_tables.cpp for the
six Times and Helvetica fonts: 256 widths, a code without a glyph (the controls and the
codes WinAnsiEncoding leaves undefined, which the server never writes) carrying the
font's default width (the whole-number part of the mean of the coded widths), and the
kerning pairs whose glyphs both have a code, sorted with an index of rows by left code.

With --winansi it writes the desktop program's deskmill/src/core/fonts/winansi_font_tables.cpp:
the widths of the codes 32 to 255 for the twelve Times, Helvetica and Courier fonts, the
undefined codes carrying the width of bullet, and the kerning pairs keyed
(first code << 8) | second code. A font whose tables equal an earlier font's shares
that font's tables.

Run once and commit the output; the build never reads AFM files. The AFM files are
the Adobe Core 14 set, shipped for example by Debian's ruby-prawn package:

    apt-get download ruby-prawn && dpkg-deb -x ruby-prawn_*.deb prawn
    tools/afm_to_cpp.py prawn/usr/share/ruby-prawn/fonts > pdfkiln/src/pdf/standard_font_tables.cpp
    tools/afm_to_cpp.py --winansi prawn/usr/share/ruby-prawn/fonts > deskmill/src/core/fonts/winansi_font_tables.cpp
"""

import os
import sys

FONTS = [
    ("TimesRoman", "Times-Roman"),
    ("TimesBold", "Times-Bold"),
    ("TimesItalic", "Times-Italic"),
    ("TimesBoldItalic", "Times-BoldItalic"),
    ("Helvetica", "Helvetica"),
    ("HelveticaBold", "Helvetica-Bold"),
]

ASCII_GLYPHS = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft "
    "parenright asterisk plus comma hyphen period slash zero one two three four five six "
    "seven eight nine colon semicolon less equal greater question at A B C D E F G H I J K "
    "L M N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum "
    "underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar "
    "braceright asciitilde"
).split()

LATIN1_GLYPHS = (
    "exclamdown cent sterling currency yen brokenbar section dieresis copyright "
    "ordfeminine guillemotleft logicalnot hyphen registered macron degree plusminus "
    "twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior "
    "ordmasculine guillemotright onequarter onehalf threequarters questiondown Agrave "
    "Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis "
    "Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde "
    "Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn "
    "germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave "
    "eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve "
    "oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
    "udieresis yacute thorn ydieresis"
).split()


def read_afm(path):
    widths, pairs = {}, []
    with open(path, encoding="latin-1") as afm:
        for line in afm:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "C":
                items = dict(
                    part.split(None, 1) for part in (p.strip() for p in line.split(";")) if " " in part)
                widths[items["N"]] = int(items["WX"])
            elif fields[0] == "KPX":
                pairs.append((fields[1], fields[2], int(fields[3])))
    return widths, pairs


def emit_font(ident, afm_name, directory, glyphs, out):
    widths, pairs = read_afm(os.path.join(directory, afm_name + ".afm"))
    names = [None] * WINANSI_FIRST_CODE + glyphs
    coded = [widths[name] for name in names if name is not None]
    default = sum(coded) // len(coded)
    table = [default if name is None else widths[name] for name in names]
    kept = [(key >> 8, key & 0xFF, value) for key, value in kerning_pairs(pairs, names, 0)]
    rows = [0] * 257
    for left, _, _ in kept:
        rows[left + 1] += 1
    for i in range(256):
        rows[i + 1] += rows[i]

    out.write(f"// {afm_name}: default width {default}, {len(kept)} kerning pairs.\n")
    out.write(f"constexpr std::array<std::int16_t, 256> k{ident}Widths = {{\n")
    for i in range(0, 256, 16):
        out.write("    " + ", ".join(str(w) for w in table[i:i + 16]) + ",\n")
    out.write("};\n")
    out.write(f"constexpr std::array<KerningPair, {len(kept)}> k{ident}Pairs = {{{{\n")
    for left, right, value in kept:
        out.write(f"    {{0x{left:02X}, 0x{right:02X}, {value}}},\n")
    out.write("}};\n")
    out.write(f"constexpr std::array<std::uint16_t, 257> k{ident}Rows = {{\n")
    for i in range(0, 257, 16):
        out.write("    " + ", ".join(str(r) for r in rows[i:i + 16]) + ",\n")
    out.write("};\n\n")


WINANSI_FONTS = FONTS + [
    ("HelveticaOblique", "Helvetica-Oblique"),
    ("HelveticaBoldOblique", "Helvetica-BoldOblique"),
    ("Courier", "Courier"),
    ("CourierBold", "Courier-Bold"),
    ("CourierOblique", "Courier-Oblique"),
    ("CourierBoldOblique", "Courier-BoldOblique"),
]

WINANSI_FIRST_CODE = 32

# Codes 128 to 159 ("-" where WinAnsiEncoding defines no glyph).
WINANSI_HIGH_GLYPHS = (
    "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex "
    "perthousand Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft "
    "quotedblright bullet endash emdash tilde trademark scaron guilsinglright oe - zcaron "
    "Ydieresis"
).split()


def winansi_glyphs():
    """The glyph names of codes 32 to 255, None where the code is undefined."""
    names = ASCII_GLYPHS + ["-"] + WINANSI_HIGH_GLYPHS + ["space"] + LATIN1_GLYPHS
    assert len(names) == 256 - WINANSI_FIRST_CODE, len(names)
    return [None if name == "-" else name for name in names]


def kerning_pairs(pairs, glyphs, first_code):
    """The non-zero pairs as ((left code << 8) | right code, value), sorted by key."""
    codes = {}
    for offset, name in enumerate(glyphs):
        if name is not None:
            codes.setdefault(name, []).append(first_code + offset)
    kept = sorted(
        ((first << 8) | second, value)
        for left, right, value in pairs
        if left in codes and right in codes and value != 0
        for first in codes[left]
        for second in codes[right])
    assert len({key for key, _ in kept}) == len(kept)
    return kept


def winansi_tables(afm_path, glyphs):
    widths, pairs = read_afm(afm_path)
    bullet = widths["bullet"]
    table = [bullet if name is None else widths[name] for name in glyphs]
    return table, kerning_pairs(pairs, glyphs, WINANSI_FIRST_CODE)


def emit_winansi(directory, out):
    glyphs = winansi_glyphs()
    out.write("// Generated by tools/afm_to_cpp.py --winansi from Adobe's Core 14 AFM files. Do not edit.\n\n")
    out.write('#include "deskmill/src/core/fonts/winansi_font_tables.h"\n\n')
    out.write("namespace deskmill::pdf::font_tables {\nnamespace {\n\n")
    widths_owner, pairs_owner, seen = {}, {}, []
    for ident, afm_name in WINANSI_FONTS:
        table, kept = winansi_tables(os.path.join(directory, afm_name + ".afm"), glyphs)
        widths_owner[ident] = next((i for i, t, _ in seen if t == table), ident)
        pairs_owner[ident] = next((i for i, _, k in seen if k == kept), ident)
        seen.append((ident, table, kept))
        if widths_owner[ident] == ident:
            out.write(f"// {afm_name}: widths of codes {WINANSI_FIRST_CODE} to 255.\n")
            out.write(f"constexpr std::array<double, {len(table)}> k{ident}Widths = {{\n")
            for i in range(0, len(table), 16):
                out.write("    " + ", ".join(str(w) for w in table[i:i + 16]) + ",\n")
            out.write("};\n\n")
        if pairs_owner[ident] == ident:
            out.write(f"// {afm_name}: {len(kept)} kerning pairs.\n")
            out.write(f"constexpr std::array<KerningPair, {len(kept)}> k{ident}Pairs = {{{{\n")
            for key, value in kept:
                out.write(f"    {{0x{key:04X}, {value}}},\n")
            out.write("}};\n\n")
    out.write("}  // namespace\n\n")
    for ident, _ in WINANSI_FONTS:
        out.write(f"const FontTables k{ident}{{k{widths_owner[ident]}Widths, k{pairs_owner[ident]}Pairs}};\n")
    out.write("\n}  // namespace deskmill::pdf::font_tables\n")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--winansi":
        emit_winansi(sys.argv[2], sys.stdout)
        return
    if len(sys.argv) != 2:
        sys.exit("usage: afm_to_cpp.py [--winansi] FOLDER_WITH_AFM_FILES")
    glyphs = winansi_glyphs()
    out = sys.stdout
    out.write("// Generated by tools/afm_to_cpp.py from Adobe's Core 14 AFM files. Do not edit.\n\n")
    out.write('#include "pdfkiln/src/pdf/standard_font_tables.h"\n\n')
    out.write("namespace pdfkiln::pdf::font_tables {\nnamespace {\n\n")
    for ident, afm_name in FONTS:
        emit_font(ident, afm_name, sys.argv[1], glyphs, out)
    out.write("}  // namespace\n\n")
    for ident, _ in FONTS:
        out.write(f"const FontTables k{ident}{{k{ident}Widths, k{ident}Pairs, k{ident}Rows}};\n")
    out.write("\n}  // namespace pdfkiln::pdf::font_tables\n")


if __name__ == "__main__":
    main()
