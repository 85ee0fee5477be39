#!/usr/bin/env python3
"""Writes approval_signed.pdf: one Letter page signed by an approval signature (no
DocMDP), a detached CMS signature over the bytes its /ByteRange names, made by openssl
with a self-signed certificate made for the occasion. The stamp tests check that the
signature still verifies after a stamp is appended and after undo takes it off.

Run it again only to change the fixture: python3 make_approval_signed.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from compare_with_mutool import classic_pdf  # noqa: E402
OUTPUT = os.path.join(HERE, "approval_signed.pdf")
CONTENTS_HEX_DIGITS = 8192  # room for the CMS signature, written as hex
RANGE_FIELD = "0000000000"  # each /ByteRange number is written in a field of this width

content = b"0.5 g 72 600 468 120 re f BT /F1 24 Tf 90 650 Td (Signed page) Tj ET"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >> >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
    b"/Resources << /Font << /F1 7 0 R >> >> /Annots [5 0 R] >>",
    b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (Approval) /Rect [0 0 0 0] /F 132 /P 3 0 R /V 6 0 R >>",
    b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (D:20240101000000Z) "
    b"/ByteRange [" + b" ".join([RANGE_FIELD.encode()] * 4) + b"] "
    b"/Contents <" + b"0" * CONTENTS_HEX_DIGITS + b"> >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]

pdf = bytearray(classic_pdf(objects))

# The signature covers everything but the hex digits of /Contents and their brackets.
contents_at = pdf.index(b"/Contents <") + len(b"/Contents ")
contents_end = contents_at + CONTENTS_HEX_DIGITS + 2
byte_range = [0, contents_at, contents_end, len(pdf) - contents_end]
range_at = pdf.index(b"/ByteRange [") + len(b"/ByteRange [")
written = " ".join(str(value).rjust(len(RANGE_FIELD)) for value in byte_range).encode()
pdf[range_at:range_at + len(written)] = written
signed = bytes(pdf[:contents_at]) + bytes(pdf[contents_end:])

with tempfile.TemporaryDirectory() as scratch:
    key, cert, data, signature = (os.path.join(scratch, name) for name in ("key.pem", "cert.pem", "data", "sig"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "36500",
                    "-subj", "/CN=Numbrell test signer", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    with open(data, "wb") as out:
        out.write(signed)
    subprocess.run(["openssl", "cms", "-sign", "-binary", "-md", "sha256", "-in", data, "-signer", cert,
                    "-inkey", key, "-outform", "DER", "-out", signature], check=True, capture_output=True)
    with open(signature, "rb") as cms:
        hex_signature = cms.read().hex().encode()
if len(hex_signature) > CONTENTS_HEX_DIGITS:
    sys.exit("the signature does not fit its /Contents")
pdf[contents_at + 1:contents_at + 1 + len(hex_signature)] = hex_signature
with open(OUTPUT, "wb") as out:
    out.write(pdf)
