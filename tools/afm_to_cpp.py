#!/usr/bin/env python3
"""Generates pdfkiln/src/pdf/standard_font_tables.cpp from Adobe's Core 14 AFM files.

The tables are indexed by the codes of the library's PDFDocEncoding table; a code
whose glyph the library does not map gets the font's default width (the whole-number
part of the mean of the mapped widths). Kerning pairs are kept when both glyphs
have a code.

Run once and commit the output; the build never reads AFM files. The AFM files are
the Adobe Core 14 set, shipped for example by Debian's ruby-prawn package:

    apt-get download ruby-prawn && dpkg-deb -x ruby-prawn_*.deb prawn
    tools/afm_to_cpp.py prawn/usr/share/ruby-prawn/fonts > pdfkiln/src/pdf/standard_font_tables.cpp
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
    "ordfeminine guillemotleft logicalnot - registered macron degree plusminus "
    "twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior "
    "ordmasculine guillemotright onequarter onehalf threequarters questiondown Agrave "
    "Aacute Acircumflex Atilde - Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis "
    "Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde "
    "Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn "
    "germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave "
    "eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve "
    "oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
    "udieresis yacute thorn ydieresis"
).split()


def glyph_codes():
    """Glyph name -> code; soft hyphen (0xAD), Adieresis (0xC4) and fi (0x93) stay unmapped."""
    codes = {}

    def put(start, names):
        for offset, name in enumerate(names):
            if name != "-":
                codes[name] = start + offset

    put(0x18, "breve caron circumflex dotaccent hungarumlaut ogonek ring tilde".split())
    put(0x20, ASCII_GLYPHS)
    put(0x80, (
        "bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft "
        "guilsinglright minus perthousand quotedblbase quotedblleft quotedblright "
        "quoteleft quoteright quotesinglbase trademark - fl Lslash OE Scaron Ydieresis "
        "Zcaron dotlessi lslash oe scaron zcaron").split())
    codes["Euro"] = 0xA0
    put(0xA1, LATIN1_GLYPHS)
    assert len(codes) == 227, len(codes)
    return codes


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


def emit_font(ident, afm_name, directory, codes, out):
    widths, pairs = read_afm(os.path.join(directory, afm_name + ".afm"))
    mapped = [widths[name] for name in codes]
    default = sum(mapped) // len(mapped)
    table = [default] * 256
    for name, code in codes.items():
        table[code] = widths[name]
    kept = sorted(
        (codes[left], codes[right], value)
        for left, right, value in pairs
        if left in codes and right in codes and value != 0)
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


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: afm_to_cpp.py FOLDER_WITH_AFM_FILES")
    codes = glyph_codes()
    out = sys.stdout
    out.write("// Generated by tools/afm_to_cpp.py from Adobe's Core 14 AFM files. Do not edit.\n\n")
    out.write('#include "pdfkiln/src/pdf/standard_font_tables.h"\n\n')
    out.write("namespace pdfkiln::pdf::font_tables {\nnamespace {\n\n")
    for ident, afm_name in FONTS:
        emit_font(ident, afm_name, sys.argv[1], codes, out)
    out.write("}  // namespace\n\n")
    for ident, _ in FONTS:
        out.write(f"const FontTables k{ident}{{k{ident}Widths, k{ident}Pairs, k{ident}Rows}};\n")
    out.write("\n}  // namespace pdfkiln::pdf::font_tables\n")


if __name__ == "__main__":
    main()
