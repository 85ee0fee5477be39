#!/usr/bin/env python3
"""Stamps the same generated PDFs with pagemill and with MuPDF's `mutool run`, each a
whole process from start to exit, and prints the median times and their ratio. pagemill
syncs its save to the disk before it answers and mutool does not, so mutool is timed both
alone and followed by a sync of the document.

Both number every page in a new content stream and save an incremental update in
place. pagemill is driven over its socket as the desktop program drives it: one stamp
request, one save request, then the connection closes and the server ends.

    tools/compare_with_mutool.py build/bin/pagemill [--pages 100,1000,5000] [--runs 7] [--content text]
        [--against OTHER_PAGEMILL]

The pages are tiny (a grey box each, a content stream of a few bytes) or, with
`--content text`, text pages as a common PDF library writes them: 4-8 KB of decoded
content each, compressed with Flate, every other page also ASCII85-encoded, one font
shared by all, and every tenth page showing the content stream of the page before it.
The time per page is the stamp's whole process divided by the pages. `--against` times
another pagemill program (an earlier build) in the same turns, for before and after.
"""

import argparse
import base64
import os
import random
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

MUTOOL_SCRIPT = r"""
var doc = new PDFDocument(scriptArgs[0]);
var font = doc.addObject(doc.newDictionary());
font.put("Type", doc.newName("Font"));
font.put("Subtype", doc.newName("Type1"));
font.put("BaseFont", doc.newName("Helvetica"));
var count = doc.countPages();
for (var i = 0; i < count; ++i) {
  var page = doc.findPage(i);
  var number = "NBL" + ("000000" + (i + 1)).slice(-6);
  var stream = doc.addStream("q BT /NBL 12 Tf 280 36 Td (" + number + ") Tj ET Q\n", null);
  var contents = doc.newArray();
  contents.push(page.get("Contents"));
  contents.push(stream);
  page.put("Contents", contents);
  var fonts = doc.newDictionary();
  fonts.put("NBL", font);
  var resources = doc.newDictionary();
  resources.put("Font", fonts);
  page.put("Resources", resources);
}
doc.save(scriptArgs[0], "incremental");
"""


def bates_number(page):
    return "NBL%06d" % page


def classic_pdf(bodies):
    """Objects numbered from 1 in the order given, a cross-reference table and a trailer
    naming object 1 as the catalog."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    return bytes(out)


def page_tree(bodies, kids, pages):
    """Fills in the catalog and the page tree, the first two objects."""
    bodies[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    bodies[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages)


def generated_pdf(pages):
    """A catalog, a page tree, a shared font and per page a small content stream."""
    bodies = [None, None, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
              b"<< /Font << /F1 3 0 R >> >>"]
    kids = []
    for _ in range(pages):
        data = b"0.5 g 10 10 50 50 re f"
        bodies.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data))
        bodies.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /MediaBox [0 0 612 792] /Resources 4 0 R >>"
                      % len(bodies))
        kids.append(len(bodies))
    page_tree(bodies, kids, pages)
    return classic_pdf(bodies)


def vocabulary(rng):
    """Words of 1 to 11 letters, a few with escaped parentheses, as many as text on real
    pages compresses about as well as theirs."""
    letters = "etaoinshrdlucmfwypvbgkqjxz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1]
    words = ["".join(rng.choices(letters, weights, k=rng.randrange(1, 12))).encode() for _ in range(2000)]
    return words + [b"\\(see\\)", b"$1,250.00", b"12.5%", b"\\\\"]


def text_page_content(rng, words):
    """A page of text as a report library draws it: a header rule, then 34 to 57 lines
    in their own text objects, each placed under a saved state."""
    lines = [b"q 0.2 w 72 740 m 540 740 l S Q",
             b"BT /F1 14 Tf 72 750 Td (Page header %d) Tj ET" % rng.randrange(100000)]
    y = 720.0
    for _ in range(rng.randrange(34, 58)):
        text = b" ".join(rng.choice(words) for _ in range(rng.randrange(6, 13)))
        lines.append(b"q 1 0 0 1 72 %.2f cm BT /F1 10 Tf 12 TL 0 0 Td (%s) Tj ET Q" % (y, text))
        y -= 9.5
    return b"\n".join(lines) + b"\n"


def text_pdf(pages):
    """Text pages of 4-8 KB decoded content sharing one font; Flate, and every other page
    ASCII85 over Flate; every tenth page shows the content stream of the page before."""
    rng = random.Random(pages)
    words = vocabulary(rng)
    bodies = [None, None, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
              b"<< /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >>"]
    kids = []
    contents = None
    for page in range(pages):
        if contents is None or page % 10 != 9:
            data = zlib.compress(text_page_content(rng, words))
            filters = b"/FlateDecode"
            if page % 2:
                data = base64.a85encode(data, wrapcol=76) + b"~>"
                filters = b"[/ASCII85Decode /FlateDecode]"
            bodies.append(b"<< /Length %d /Filter %s >>\nstream\n%s\nendstream" % (len(data), filters, data))
            contents = len(bodies)
        bodies.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /MediaBox [0 0 612 792] /Resources 4 0 R >>"
                      % contents)
        kids.append(len(bodies))
    page_tree(bodies, kids, pages)
    return classic_pdf(bodies)


GENERATORS = {"tiny": generated_pdf, "text": text_pdf}


# The few protobuf messages of numbrell.proto that a stamp and a save need, encoded by hand.
def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field_bytes(number, payload):
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def field_varint(number, value):
    return varint(number << 3) + varint(value)


def field_float(number, value):
    return varint(number << 3 | 5) + struct.pack("<f", value)


def os_string(path):
    units = path.encode("utf-16-le")
    return b"".join(field_varint(1, int.from_bytes(units[i:i + 2], "little")) for i in range(0, len(units), 2))


def stamp_request(path, pages):
    request = field_bytes(1, os_string(path))
    for page in range(1, pages + 1):
        spec = field_bytes(1, bates_number(page).encode()) + field_float(3, 12.0) + field_float(4, 36.0)
        request += field_bytes(2, spec)
    request += field_bytes(4, b"Helvetica")
    request += field_bytes(5, bates_number(1).encode()) + field_bytes(6, bates_number(pages).encode())
    return field_bytes(1, b"1") + field_bytes(2, b"/nbl/stamp") + field_bytes(5, request)


def save_request():
    return field_bytes(1, b"2") + field_bytes(2, b"/nbl/save") + field_bytes(6, b"")


def receive_exactly(connection, size):
    data = bytearray()
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise RuntimeError("pagemill closed the connection early")
        data += chunk
    return bytes(data)


def exchange(connection, message):
    connection.sendall(struct.pack(">I", len(message)) + message)
    (length,) = struct.unpack(">I", receive_exactly(connection, 4))
    reply = receive_exactly(connection, length)
    # Field 2 of the reply is its error.
    position = 0
    while position < len(reply):
        tag = reply[position]
        position += 1
        size = 0
        shift = 0
        while True:
            byte = reply[position]
            position += 1
            size |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        if tag == (2 << 3 | 2):
            raise RuntimeError("pagemill answered an error: %r" % reply[position:position + size])
        position += size


def run_pagemill(program, path, pages, folder):
    socket_path = os.path.join(folder, "pipe")
    if os.path.exists(socket_path):
        os.unlink(socket_path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(1)
    stamp = stamp_request(path, pages)
    environment = dict(os.environ, PAGEMILL_LOG="warn")
    start = time.perf_counter()
    server = subprocess.Popen([program, "connect-to-server", socket_path], env=environment,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    connection, _ = listener.accept()
    with connection:
        exchange(connection, stamp)
        exchange(connection, save_request())
    # Both replies said success; the server ends when the client hangs up, with a status
    # that reports the closed connection.
    server.wait()
    elapsed = time.perf_counter() - start
    listener.close()
    return elapsed


def sync_file(path):
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def run_mutool(script, path, synced):
    """mutool leaves its save in the page cache; with `synced` the time also covers making
    it as durable as pagemill's save, which syncs before it answers."""
    start = time.perf_counter()
    subprocess.run(["mutool", "run", script, path], check=True, stdout=subprocess.DEVNULL)
    if synced:
        sync_file(path)
    return time.perf_counter() - start


def copy_to_disk(original, path):
    """A document to stamp has long been on the disk: without the sync, pagemill's save,
    which syncs what it wrote, would also wait for the whole fresh copy to be written."""
    shutil.copyfile(original, path)
    sync_file(path)


def medians_of_runs(runs, original, path, runners):
    """The median time of each runner. The runners take turns, run after run, so that a
    machine whose load changes meanwhile weighs on all of them alike."""
    times = {name: [] for name in runners}
    for _ in range(runs + 1):  # the first round warms the caches and is not counted
        for name, run in runners.items():
            copy_to_disk(original, path)
            times[name].append(run())
    return {name: statistics.median(taken[1:]) for name, taken in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pagemill", help="the pagemill program")
    parser.add_argument("--pages", default="100,1000,5000", help="page counts, separated by commas")
    parser.add_argument("--runs", type=int, default=7, help="counted runs per program and size")
    parser.add_argument("--content", choices=sorted(GENERATORS), default="tiny", help="what the pages show")
    parser.add_argument("--against", help="another pagemill program (an earlier build), timed in the same turns")
    arguments = parser.parse_args()
    if not shutil.which("mutool"):
        sys.exit("mutool is missing (Debian: mupdf-tools)")
    program = os.path.abspath(arguments.pagemill)
    other = os.path.abspath(arguments.against) if arguments.against else None

    with tempfile.TemporaryDirectory(prefix="pagemill-vs-mutool-") as folder:
        script = os.path.join(folder, "stamp.js")
        with open(script, "w") as out:
            out.write(MUTOOL_SCRIPT)
        columns = ["pages", "pagemill ms", "pagemill us/p", "mutool ms", "mutool+sync ms", "pagemill/mutool",
                   "/(mutool+sync)"]
        if other:
            columns += ["other ms", "other us/p", "pagemill/other"]
        print(" ".join("%15s" % column for column in columns))
        for pages in (int(text) for text in arguments.pages.split(",")):
            original = os.path.join(folder, "original-%d.pdf" % pages)
            with open(original, "wb") as out:
                out.write(GENERATORS[arguments.content](pages))
            path = os.path.join(folder, "document.pdf")
            runners = {"ours": lambda: run_pagemill(program, path, pages, folder),
                       "mutool": lambda: run_mutool(script, path, False),
                       "mutool+sync": lambda: run_mutool(script, path, True)}
            if other:
                runners["other"] = lambda: run_pagemill(other, path, pages, folder)
            median = medians_of_runs(arguments.runs, original, path, runners)
            ours = median["ours"]
            row = [pages, ours * 1000, ours * 1e6 / pages, median["mutool"] * 1000, median["mutool+sync"] * 1000,
                   ours / median["mutool"], ours / median["mutool+sync"]]
            if other:
                row += [median["other"] * 1000, median["other"] * 1e6 / pages, ours / median["other"]]
            print("%15d" % row[0] + "".join(" %15.2f" % value for value in row[1:]))


if __name__ == "__main__":
    main()
