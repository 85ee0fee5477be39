/*
 * Builds small PDFs in memory, stamps each one through stamp(), and checks what outside readers
 * make of the result, with one parameterized test per entry of kCases. Each case names a builder
 * and a request of stamps, labels or both. It also names either the refusal it expects or the
 * warnings and extra checks for a stamped file. A refused document must stay byte for byte as
 * built. A stamped one is saved, checked by qpdf, has its last content stream matched against the
 * expected drawing, and is then undone back to the original bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "pagemill/src/undo/in_document.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/stream.h"
#include "test_support/filter_fixtures.h"

// What the readers of a stamped document see, beyond the text that search finds: the
// number not hidden under an annotation nor after content they stop reading at, labels
// they all read, signatures and claims told honestly, and the stamp kept out of the
// structure that assistive readers read. A document that cannot be stamped so is
// refused and stays as it was; one that is stamped comes back whole from undo.
namespace pagemill::server::testing {
namespace {

namespace cos = pdfkiln::cos;
using ::testing::HasSubstr;

// A mid grey fill over the rectangle at x 72, y 500, 468 wide and 200 high, which stands for each
// page's own content.
constexpr const char* kGreyBand = "0.5 g 72 500 468 200 re f";

// A page's entries beside /Type, /Parent and /MediaBox, its objects added to `pdf`.
using PageEntries = std::function<std::string(PdfBuilder& pdf, int page)>;
// The catalog's entries beside /Type and /Pages, their objects added to `pdf`.
using CatalogEntries = std::function<std::string(PdfBuilder& pdf)>;

// The catalog and page tree object numbers are reserved first, because each page names its parent
// and the catalog names the tree before either is written. page_entries runs once per page,
// 1-based and in order. catalog_entries, when given, runs after all pages, so its objects follow
// theirs. The built file's root is the catalog.
std::string pdf_of(int page_count, const PageEntries& page_entries, const CatalogEntries& catalog_entries = {}) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  std::string kids;
  for (int page = 1; page <= page_count; ++page) {
    const std::string entries = page_entries(pdf, page);
    kids += fmt::format(
        "{} 0 R ", pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] {} >>", pages, entries)));
  }
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, page_count));
  const std::string extra = catalog_entries ? catalog_entries(pdf) : "";
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R {} >>", pages, extra));
  return pdf.build(catalog);
}

// Adds an unfiltered stream holding kGreyBand and returns the /Contents entry that points at it.
std::string grey_content(PdfBuilder& pdf) { return fmt::format("/Contents {} 0 R", pdf.add_stream("", kGreyBand)); }

// Every page gets the same grey band; the page number passed in is ignored.
std::string grey_pages(int page_count, const CatalogEntries& catalog_entries = {}) {
  return pdf_of(
      page_count, [](PdfBuilder& pdf, int) { return grey_content(pdf); }, catalog_entries);
}

// The bottom-right corner, where a BottomRight stamp 36 points from the edge lies.
constexpr const char* kCornerRect = "[400 0 612 110]";

// An annotation with the entries given and, unless told otherwise, an opaque dark grey
// appearance that fills its rectangle.
struct Annotation {
  std::string entries;  // /Subtype, /F, ...
  // Defaults to the stamp's corner, so the annotation overlaps the stamp unless a case moves it.
  std::string rect = kCornerRect;
  // When false, no /AP is written, so a viewer has no appearance of the annotation's own to draw.
  bool appearance = true;
};

// The appearance form's BBox of 212 by 110 matches the default rectangle's width (612 − 400) and
// height, and fills it with grey 0.3, which is darker than the band. The annotation is the page's
// only entry in /Annots.
std::string annotated_page(const Annotation& annotation) {
  return pdf_of(1, [&](PdfBuilder& pdf, int) {
    std::string entries = "/Type /Annot " + annotation.entries + " /Rect " + annotation.rect;
    if (annotation.appearance) {
      entries += fmt::format(" /AP << /N {} 0 R >>", pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 212 110]",
                                                                    "0.3 g 0 0 212 110 re f"));
    }
    return grey_content(pdf) + fmt::format(" /Annots [{} 0 R]", pdf.add("<< " + entries + " >>"));
  });
}

// Deflates the text through the test zlib helper and returns the bytes as a string, ready to be
// cut short or damaged by a case.
std::string compressed(const std::string& data) {
  const cos::Bytes bytes = pdfkiln::testing::zlib_compress(pdfkiln::testing::bytes_of(data));
  return std::string(bytes.begin(), bytes.end());
}

// Two pages, the second drawn by the stream `data` with the filter given.
std::string second_page_drawn_by(const std::string& filter, const std::string& data) {
  // Page 2's /Contents is an array: an unfiltered stream that sets grey, then the stream under
  // test, so the case turns on the second stream alone.
  return pdf_of(2, [&](PdfBuilder& pdf, int page) {
    if (page == 1) return grey_content(pdf);
    return fmt::format("/Contents [{} 0 R {} 0 R]", pdf.add_stream("", "0.5 g"), pdf.add_stream(filter, data));
  });
}

// Enough content that its deflate data runs long.
std::string long_content() {
  std::string content;
  // 400 small squares whose positions vary line by line, e.g. i = 3 gives "3 21 20 20 re f".
  for (int i = 0; i < 400; ++i) content += fmt::format("{} {} 20 20 re f\n", i % 500, (i * 7) % 700);
  return content;
}

// Only /P varies between calls. Every case built from this expects a refusal, so the signature
// itself is never checked by pdfsig.
std::string certified_pdf(int level) {
  return grey_pages(1, [level](PdfBuilder& pdf) {
    const int signature = pdf.add(
        fmt::format("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30] "
                    "/Contents <00> /Reference [<< /Type /SigRef /TransformMethod /DocMDP "
                    "/TransformParams << /Type /TransformParams /P {} /V /1.2 >> >>] >>",
                    level));
    return fmt::format("/Perms << /DocMDP {} 0 R >>", signature);
  });
}

// The caller's `description` comes before a fixed description carrying xmp:ModifyDate, so each
// case decides only which PDF/A identification the packet claims.
std::string xmp_packet(const std::string& description) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         description +
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
         "<xmp:ModifyDate>2020-01-01T00:00:00Z</xmp:ModifyDate></rdf:Description>"
         "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// With `compress`, the packet is stored under /FlateDecode, so the claim can only be found after
// the metadata stream is decoded.
std::string pdf_a_pdf(const std::string& description, bool compress) {
  return grey_pages(1, [&](PdfBuilder& pdf) {
    const std::string packet = xmp_packet(description);
    const int metadata = compress
                             ? pdf.add_stream("/Type /Metadata /Subtype /XML /Filter /FlateDecode", compressed(packet))
                             : pdf.add_stream("/Type /Metadata /Subtype /XML", packet);
    return fmt::format("/Metadata {} 0 R", metadata);
  });
}

// Three pages labelled i, ii, iii by a number tree whose root has /Kids.
std::string labels_tree_pdf() {
  // The root holds only /Kids. Its single leaf maps page index 0 to lowercase roman style /r, so
  // the pages read i, ii, iii.
  return grey_pages(3, [](PdfBuilder& pdf) {
    const int leaf = pdf.add("<< /Limits [0 0] /Nums [0 << /S /r >>] >>");
    return fmt::format("/PageLabels {} 0 R", pdf.add(fmt::format("<< /Kids [{} 0 R] >>", leaf)));
  });
}

std::string signed_pdf() {
  // A signed file kept with the sources, read as is.
  return read_file(std::filesystem::path(NUMBRELL_SOURCE_DIR) / "pagemill/tests/signed/approval_signed.pdf");
}

// Every stamp lies BottomRight; `dodge` goes straight to set_dodge and is turned on only by the
// dodged cases.
numbrell::StampSpec corner_stamp(const std::string& text, bool dodge = false) {
  numbrell::StampSpec spec = stamp_spec(text, numbrell::BottomRight);
  spec.set_dodge(dodge);
  return spec;
}

RequestSpec corner_stamps(int pages, bool dodge = false) {
  RequestSpec request;
  // One stamp per page, numbered from 1 and padded to six digits: page 3 reads HX000003.
  for (int page = 1; page <= pages; ++page) request.stamps.push_back(corner_stamp(fmt::format("HX{:06}", page), dodge));
  return request;
}

RequestSpec labels_only(int pages) {
  RequestSpec request;
  // The same numbers as corner_stamps, asked for as page labels with no stamp drawn.
  for (int page = 1; page <= pages; ++page) request.labels.push_back(fmt::format("HX{:06}", page));
  return request;
}

RequestSpec stamps_and_labels(int pages) {
  RequestSpec request = corner_stamps(pages);
  // Stamps and labels carry identical numbers, page for page.
  request.labels = labels_only(pages).labels;
  return request;
}

// A refusal a case expects: the error code, and text that must appear in the note stored under the
// key `note`.
struct Refused {
  numbrell::ErrorCode code;
  const char* note;   // the note that tells why
  std::string words;  // found in that note
};

// A check of the saved document, stamped or undone.
using DocumentCheck = std::function<void(const CraftedFile& file)>;

// One row of the table. When `refused` is set, the test stops after checking the refusal.
// Otherwise `warnings` must match exactly and in order, `tagged` changes the expected drawing, and
// each check that is set runs after stamping or after undo.
struct ReaderCase {
  const char* name;
  std::function<std::string()> build;
  RequestSpec request;
  std::optional<Refused> refused;  // none: stamped
  std::vector<std::string> warnings = {};
  bool tagged = false;
  DocumentCheck stamped_check = {};
  DocumentCheck undone_check = {};
};

// Lets gtest print a case by its name.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

// A failed open is recorded together with the library's error text.
cos::Document opened(const std::filesystem::path& path) {
  auto document = cos::Document::open(path);
  EXPECT_TRUE(document.ok()) << document.error().text();
  return std::move(document).value();
}

// The decoded data of the stream `value` leads to.
std::string stream_text(cos::Document& document, const cos::Object& value) {
  // Resolves a reference, loads the stream's data into memory, then decodes it through its
  // filters.
  cos::Object stream = document.resolve(value).value();
  EXPECT_TRUE(cos::load_stream_into_memory(document, stream).ok());
  const cos::Bytes bytes = cos::decode_stream_to_bytes(*stream.as_stream(), nullptr, document).value();
  return std::string(bytes.begin(), bytes.end());
}

// What the stamp drew on the first page: the last of its content streams.
std::string first_stamp_content(const std::filesystem::path& path) {
  cos::Document document = opened(path);
  // Follows the path from the trailer to the page tree's /Kids.
  const cos::Array kids =
      cos::get_array_at_path(document, document.trailer(), cos::KeyPath{"Root", "Pages", "Kids"}).value();
  const cos::Array contents =
      cos::get_array_at_path(document, cos::Dictionary{{"Page", kids[0]}}, cos::KeyPath{"Page", "Contents"}).value();
  return stream_text(document, contents[contents.size() - 1]);
}

// The page labels as qpdf reads them, page by page.
std::string labels_read_by_qpdf(const std::filesystem::path& path) {
  // qpdf's version 2 JSON limited to the pagelabels key, compared as raw text.
  return run_command("qpdf --json=2 --json-key=pagelabels " + quoted(path)).output;
}

// pdfsig's report of the file's signatures, as text.
std::string pdfsig(const std::filesystem::path& path) { return run_command("pdfsig " + quoted(path)).output; }

// With the dodge on, the annotation moved up with the page's content: the number lies
// clear of it, and poppler draws it black in its box.
void number_shows_in_the_annotation_corner(const CraftedFile& file) {
  const auto pages = words_by_page(file.document);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].words.size(), 1u);
  const Word& number = pages[0].words[0];
  EXPECT_EQ(number.text, "HX000001");
  // Word coordinates run down from the page's top. A y_min above 792 − 110 = 682 therefore places
  // the number within the corner rectangle's 110 points above the bottom edge, and an x_min above
  // 400 places it within the rectangle's width.
  EXPECT_GT(number.x_min, 400);
  EXPECT_GT(number.y_min, 792 - 110);
  constexpr int kPixelsPerPoint = 2;
  // Renders at 144 pixels per inch, so each point spans two pixels and point coordinates times two
  // index the grey buffer.
  const auto rendered = render_pages(file.document, file.folder.path(), 72 * kPixelsPerPoint);
  ASSERT_EQ(rendered.size(), 1u);
  const GreyPage& page = rendered[0];
  // Under the annotation's grey the box would hold no pixel darker than it.
  int black = 0;
  // Scans the word's box row by row; the pixels are stored row-major at y * width + x.
  for (int y = static_cast<int>(number.y_min) * kPixelsPerPoint; y < static_cast<int>(number.y_max) * kPixelsPerPoint;
       ++y) {
    for (int x = static_cast<int>(number.x_min) * kPixelsPerPoint; x < static_cast<int>(number.x_max) * kPixelsPerPoint;
         ++x) {
      // A value under 40 is darker than the annotation's grey 0.3, about 77 of 255, so only the
      // black glyphs can count.
      black += static_cast<unsigned char>(page.pixels[static_cast<std::size_t>(y * page.width + x)]) < 40 ? 1 : 0;
    }
  }
  // More than 20 such pixels means the number was actually painted where it can be seen.
  EXPECT_GT(black, 20);
}

// The stamp writes a number tree of /Nums alone, which every viewer reads; both roads of
// undo give the document its own tree back.
void labels_tree_replaced(const CraftedFile& file) {
  cos::Document document = opened(file.document);
  const cos::Dictionary root =
      cos::get_dictionary_at_path(document, document.trailer(), cos::KeyPath{"Root", "PageLabels"}).value();
  // The stamped root is flat: neither /Kids nor /Limits remains at the top.
  EXPECT_FALSE(root.contains("Kids"));
  EXPECT_FALSE(root.contains("Limits"));
  const std::string labels = labels_read_by_qpdf(file.document);
  // qpdf must report each new label.
  for (const char* label : {"HX000001", "HX000002", "HX000003"}) EXPECT_THAT(labels, HasSubstr(label));

  // Another program's copy has no undo marker: undo reverses the records inside it.
  const auto copy = file.folder / "copy.pdf";
  // The copy is undone in place through a read-write handle.
  std::filesystem::copy_file(file.document, copy);
  auto handle = pdfkiln::File::open(copy, pdfkiln::OpenMode::ReadWrite);
  ASSERT_TRUE(handle.ok());
  const auto undone = undo::undo_pdf_in_document(std::move(handle).value(), copy);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  // The labels as qpdf reads them must match the original's exactly.
  EXPECT_EQ(labels_read_by_qpdf(copy), labels_read_by_qpdf(file.original));
  cos::Document before = opened(file.original);
  cos::Document after = opened(copy);
  const auto own_tree = [](cos::Document& doc) {
    return cos::get_at_path(doc, doc.trailer(), cos::KeyPath{"Root", "PageLabels"}).value();
  };
  // Both the /PageLabels entry itself and the object it resolves to must equal the original's.
  EXPECT_EQ(own_tree(after), own_tree(before));
  EXPECT_EQ(after.resolve(own_tree(after)).value(), before.resolve(own_tree(before)).value());
}

void signature_verifies(const CraftedFile& file) {
  // pdfsig must still report the signature as valid after stamping.
  EXPECT_THAT(pdfsig(file.document), HasSubstr("Signature Validation: Signature is Valid."));
}

// Undo took the update off: the signature covers the whole file again.
void signature_covers_the_document(const CraftedFile& file) {
  signature_verifies(file);
  // pdfsig reports the total document as signed only when the signed byte range reaches the end of
  // the file.
  EXPECT_THAT(pdfsig(file.document), HasSubstr("Total document signed"));
}

// The fixed start of every annotation refusal; the cases add how the dodge fared.
const std::string kAnnotationRefusal =
    "the stamp of page 1 would lie under a /Square annotation, which viewers draw over it";
// A runtime format string: the first {} takes the /P level, the second what that level permits.
const std::string kCertified =
    "it is certified by a signature (DocMDP, P={}) that allows {}: a stamp would break the certification";

// Each row is one document fed to the test below; rows without a Refused must stamp and undo back
// to the original bytes.
const ReaderCase kCases[] = {
    // An annotation over the stamp's place.
    {"annotation_over_the_stamp", [] { return annotated_page({"/Subtype /Square /F 4"}); }, corner_stamps(1),
     Refused{numbrell::BadRequest, "explanation", kAnnotationRefusal + "; stamp it with the dodge"}},
    {.name = "annotation_over_the_stamp_dodged",
     .build = [] { return annotated_page({"/Subtype /Square /F 4"}); },
     .request = corner_stamps(1, true),
     .stamped_check = number_shows_in_the_annotation_corner},
    {"annotation_reaching_beyond_the_page_dodged",
     [] { return annotated_page({.entries = "/Subtype /Square /F 4", .rect = "[400 -80 612 110]"}); },
     corner_stamps(1, true),
     Refused{numbrell::BadRequest, "explanation", kAnnotationRefusal + ", even with the page's content"}},
    {"annotation_shown_on_paper_only", [] { return annotated_page({"/Subtype /Square /F 36"}); }, corner_stamps(1),
     Refused{numbrell::BadRequest, "explanation", kAnnotationRefusal}},
    {"form_field_without_appearance",
     [] { return annotated_page({.entries = "/Subtype /Widget /FT /Tx /T (field) /F 4", .appearance = false}); },
     corner_stamps(1), Refused{numbrell::BadRequest, "explanation", "under a /Widget annotation"}},
    {"hidden_annotation", [] { return annotated_page({"/Subtype /Square /F 6"}); }, corner_stamps(1)},
    {"annotation_not_on_screen_nor_paper", [] { return annotated_page({"/Subtype /Square /F 32"}); }, corner_stamps(1)},
    {"popup", [] { return annotated_page({"/Subtype /Popup /F 4"}); }, corner_stamps(1)},
    {"annotation_without_appearance",
     [] { return annotated_page({.entries = "/Subtype /Square /F 4", .appearance = false}); }, corner_stamps(1)},
    {"annotation_of_no_area",
     [] { return annotated_page({.entries = "/Subtype /Square /F 4", .rect = "[500 0 500 110]"}); }, corner_stamps(1)},
    {"annotation_away_from_the_stamp",
     [] { return annotated_page({.entries = "/Subtype /Square /F 4", .rect = "[400 600 612 792]"}); },
     corner_stamps(1)},
    // Content that viewers stop reading before the stamp.
    {"flate_data_cut_short",
     [] {
       // Keeps only half of the deflated data, so decoding ends well before the stream's last
       // operators.
       const std::string data = compressed(long_content());
       return second_page_drawn_by("/Filter /FlateDecode", data.substr(0, data.size() / 2));
     },
     corner_stamps(2), Refused{numbrell::Corrupt, "message", "the content of page 2 cannot be read to its end"}},
    {"flate_data_damaged",
     [] {
       std::string data = compressed(long_content());
       // Overwrites twenty bytes from offset 20 with 0xFF, inside the deflate data past the
       // two-byte zlib header.
       for (std::size_t i = 20; i < 40; ++i) data[i] = static_cast<char>(0xFF);
       return second_page_drawn_by("/Filter /FlateDecode", data);
     },
     corner_stamps(2), Refused{numbrell::Corrupt, "message", "the content of page 2 cannot be read to its end"}},
    {"lzw_code_out_of_table",
     [] {
       cos::Bytes data = pdfkiln::testing::lzw_encode(pdfkiln::testing::bytes_of(long_content()), true);
       // Two 0xFF bytes inside the encoded data give a code the decoder's table does not yet hold.
       data[40] = 0xFF;
       data[41] = 0xFF;
       return second_page_drawn_by("/Filter /LZWDecode", std::string(data.begin(), data.end()));
     },
     corner_stamps(2), Refused{numbrell::Corrupt, "message", "the content of page 2 cannot be read to its end"}},
    {"ascii85_with_a_byte_it_does_not_allow", [] { return second_page_drawn_by("/Filter /ASCII85Decode", "E?K6D{~>"); },
     corner_stamps(2), Refused{numbrell::Corrupt, "message", "the content of page 2 cannot be read to its end"}},
    // Most producers end zlib data with its checksum, some do not: viewers read it whole.
    {"flate_data_without_its_checksum",
     [] {
       // Drops the last four bytes, the Adler-32 checksum that ends zlib data. The deflate data
       // itself stays whole, so this case must stamp.
       const std::string data = compressed(long_content());
       return second_page_drawn_by("/Filter /FlateDecode", data.substr(0, data.size() - 4));
     },
     corner_stamps(2)},
    {.name = "labels_tree_with_kids",
     .build = labels_tree_pdf,
     .request = stamps_and_labels(3),
     .stamped_check = labels_tree_replaced},
    {"certified_allowing_no_changes", [] { return certified_pdf(1); }, corner_stamps(1),
     Refused{numbrell::BadRequest, "explanation", fmt::format(fmt::runtime(kCertified), 1, "no changes")}},
    {"certified_allowing_form_filling", [] { return certified_pdf(2); }, corner_stamps(1),
     Refused{numbrell::BadRequest, "explanation",
             fmt::format(fmt::runtime(kCertified), 2, "only filling in its forms and signing it")}},
    {"certified_allowing_annotations", [] { return certified_pdf(3); }, labels_only(1),
     Refused{numbrell::BadRequest, "explanation",
             fmt::format(fmt::runtime(kCertified), 3, "only filling in its forms, signing and annotating it")}},
    {.name = "approval_signature",
     .build = signed_pdf,
     .request = corner_stamps(1),
     .stamped_check = signature_verifies,
     .undone_check = signature_covers_the_document},
    {.name = "pdf_a_1b",
     .build =
         [] {
           // Claims PDF/A part 1, conformance B, as attributes in an uncompressed stream; a drawn
           // stamp brings both the font and the date warning.
           return pdf_a_pdf(
               "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
               "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>",
               false);
         },
     .request = corner_stamps(1),
     .warnings =
         {"it claims PDF/A-1B, which the stamped file no longer meets: its stamps are drawn in a standard font that is "
          "not embedded, and its document information tells a new modification date that its XMP metadata does not"}},
    {.name = "pdf_a_2b_labelled",
     .build =
         [] {
           // Claims part 2 as child elements under another prefix, stored deflated. With labels
           // only, no font is drawn, so only the date warning is expected.
           return pdf_a_pdf(
               "<rdf:Description rdf:about=\"\" xmlns:id=\"http://www.aiim.org/pdfa/ns/id/\">"
               "<id:part>2</id:part><id:conformance>b</id:conformance></rdf:Description>",
               true);
         },
     .request = labels_only(1),
     .warnings = {"it claims PDF/A-2B, which the stamped file no longer meets: its document information tells a new "
                  "modification date that its XMP metadata does not"}},
    // The schema declared, but no part claimed: nothing to warn of.
    {"pdf_a_schema_without_a_part",
     [] {
       // "partly" is not "part", and the amendment names no part, so no claim is read.
       return pdf_a_pdf(
           "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
           "pdfaid:partly=\"1\"><pdfaid:amendment>1</pdfaid:amendment></rdf:Description>",
           false);
     },
     corner_stamps(1)},
    {.name = "tagged",
     .build =
         [] {
           // A marked document with an empty structure tree, so the stamp must be drawn as a
           // pagination artifact.
           return grey_pages(1, [](PdfBuilder& pdf) {
             return fmt::format("/MarkInfo << /Marked true >> /StructTreeRoot {} 0 R",
                                pdf.add("<< /Type /StructTreeRoot /K [] >>"));
           });
         },
     .request = corner_stamps(1),
     .tagged = true},
};

// The fixture holds no state; each ReaderCase arrives as the parameter.
class StampEveryReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(StampEveryReader, SeesTheNumberOrTheDocumentIsRefusedUntouched) {
  const ReaderCase& c = GetParam();
  // file.bytes is compared with the file on disk after a refusal and again after undo.
  const CraftedFile file(c.build());
  ASSERT_FALSE(file.bytes.empty());
  auto stamped = stamp(file.document, c.request);
  // For a refused document the test checks the code, the note by its key, the words inside that
  // note, and unchanged bytes, then ends.
  if (c.refused) {
    ASSERT_FALSE(stamped.ok());
    const numbrell::Error error = protocol_error(stamped);
    EXPECT_EQ(error.error_code(), c.refused->code) << error.DebugString();
    ASSERT_TRUE(error.notes().contains(c.refused->note)) << error.DebugString();
    EXPECT_THAT(error.notes().at(c.refused->note), HasSubstr(c.refused->words));
    EXPECT_EQ(read_file(file.document), file.bytes);
    return;
  }
  ASSERT_TRUE(stamped.ok()) << protocol_error(stamped).DebugString();
  const auto& warnings = stamped.value().response.warnings();
  // Warnings compare as an ordered list, so an extra warning fails the case just as a missing one
  // does.
  EXPECT_EQ(std::vector<std::string>(warnings.begin(), warnings.end()), c.warnings);
  ASSERT_TRUE(save(stamped.value()).ok());
  // qpdf exits with 2 on errors; warnings, which give exit code 3, are tolerated.
  EXPECT_NE(qpdf_check(file.document).exit_code, 2) << qpdf_check(file.document).output;

  // Label-only requests draw nothing, so the drawing is matched only when stamps were asked for.
  if (!c.request.stamps.empty()) {
    // The stamp's drawing as a whole, inside the state its content saves.
    const std::string artifact = c.tagged ? "/Artifact <</Type /Pagination>> BDC\n" : "";
    // The stamp stream must end with Q closing the state already saved, q opening its own, black
    // fill and stroke, one cm placing it, a text object, and a final Q at the very end. Tagged
    // cases wrap the drawing in a /Pagination artifact marked-content pair.
    const std::regex drawing("Q q\n" + artifact + "0 g 0 G\n[-0-9. ]+ cm\nBT\n[\\s\\S]*\nET\n\n" +
                             (c.tagged ? "EMC\n" : "") + "Q\n$");
    EXPECT_TRUE(std::regex_search(first_stamp_content(file.document), drawing)) << first_stamp_content(file.document);
  }
  if (c.stamped_check) c.stamped_check(file);

  // Undo must restore the exact original bytes, whatever the case checked while stamped.
  ASSERT_TRUE(undo(file.document).ok());
  EXPECT_EQ(read_file(file.document), file.bytes);
  if (c.undone_check) c.undone_check(file);
}

// Test names come from each case's name, which uses only letters and underscores as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Documents, StampEveryReader, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pagemill::server::testing
