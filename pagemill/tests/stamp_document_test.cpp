/*
 * Tests the document that stamp_pdf leaves in memory, before and after saving. The fixture writes
 * the given bytes into a scratch folder and stamps them with a fixed stamp time and a random-text
 * source the test can predict. It keeps the returned Stamped value, and its helpers read objects
 * out of the pending PDF by key path from the trailer, by resolving one reference, or by object
 * number. saved_as_qdf saves that pending result and rewrites it with qpdf so the content streams
 * can be searched as plain text. The tests cover how content is wrapped, where the font is added,
 * how resource names avoid collisions, the Info keys, and the page-label backup that undo relies
 * on.
 */
#include <gtest/gtest.h>

#include <string>

#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/handler.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/stamp_requests.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "test_support/stamp_fixture.h"

namespace pagemill::stamp {
namespace {

namespace cos = pdfkiln::cos;
using namespace server::testing;

// Passed as the stamp time to every stamp_pdf call here; InformationKeys expects ModDate to be
// exactly this value wrapped as "(D:" … "')".
constexpr std::string_view kStampDate = "20240305140709+01'00";
// The stamp font's resource name when the random source is alphabet_start: the "NBL" prefix
// followed by the ten letters drawn, the same form as "NBLklmnopqrst" in the collision test.
constexpr std::string_view kResource = "NBLabcdefghij";

// Always the same characters, so the resource name is known: kResource.
std::string alphabet_start(std::size_t n) { return std::string("abcdefghijklmnopqrstuvwxyz").substr(0, n); }

// Records written into a document, read back from the stamped document in memory.
class StampDocument : public ::testing::Test {
 protected:
  // Each call overwrites document.pdf and replaces stamped_, so a loop over cases can reuse one
  // fixture. The returned document is the one held by the pending save, which is also what at,
  // resolved and object read.
  cos::Document& stamp_bytes(const std::string& bytes, const RequestSpec& spec,
                             const RandomText& random = alphabet_start) {
    path_ = folder_ / "document.pdf";
    write_file(path_, bytes);
    // The path goes into the request and is also passed on its own to stamp_pdf.
    auto result = stamp_pdf(stamp_request(path_, spec), path_, kStampDate, random);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : protocol_error(result).DebugString());
    stamped_ = std::move(result).value();
    // std::get throws if the pending result holds any alternative other than Pdf.
    return *std::get<common::PendingSave::Pdf>(stamped_.pending.result).document;
  }

  // Walks the keys from the trailer without resolving the last value, so an indirect Info stays a
  // reference here. A key that is absent reads as null, which the tests checking is_null rely on.
  cos::Object at(const cos::KeyPath& path) {
    auto& document = *std::get<common::PendingSave::Pdf>(stamped_.pending.result).document;
    return cos::get_at_path(document, document.trailer(), path).value();
  }
  // Like at, but follows one reference at the end of the path.
  cos::Object resolved(const cos::KeyPath& path) {
    auto& document = *std::get<common::PendingSave::Pdf>(stamped_.pending.result).document;
    return document.resolve(at(path)).value();
  }
  // Always reads generation 0, numbered as the builder numbered the objects; one_page uses 1 to 6.
  cos::Object object(std::uint64_t number) {
    auto& document = *std::get<common::PendingSave::Pdf>(stamped_.pending.result).document;
    return document.get_object({number, 0}).value();
  }

  // The saved file rewritten by qpdf with every stream uncompressed.
  std::string saved_as_qdf() {
    // The save writes the pending result to path_, which is the file qpdf then reads.
    EXPECT_TRUE(save(stamped_).ok());
    const auto qdf = folder_ / "qdf.pdf";
    // --qdf with object streams disabled leaves every stream uncompressed, so find can match the
    // content operators literally.
    run_command("qpdf --qdf --object-streams=disable " + quoted(path_) + " " + quoted(qdf));
    return read_file(qdf);
  }

  ScratchFolder folder_;
  std::filesystem::path path_;
  // The result of the last stamp_bytes call; every helper reads its pending PDF.
  common::Stamped stamped_;
};

// 1 catalog, 2 pages node, 3 font, 4 resources, 5 content, 6 page.
std::string one_page(const std::string& catalog_extra = "", const std::string& trailer_extra = "") {
  // catalog_extra is added to the catalog dictionary and trailer_extra to the trailer, which is
  // how cases inject PageLabels, PieceInfo or Info.
  return build_pdf({.pages = letter_pages(1), .catalog_extra = catalog_extra, .trailer_extra = trailer_extra});
}

// The original content is put inside q … Q by a new stream that holds only "q" before it. The
// stamp follows in its own q … Q, so nothing the page leaves in the graphics state can move or
// recolour it. The x offset of 298.416 is 306 minus half the kerned width (667 + 667 − 70) × 12 /
// 1000 = 15.168.
TEST_F(StampDocument, WritesTheStampAfterThePageContent) {
  stamp_bytes(one_page(), {.stamps = {stamp_spec("AV")}});
  const std::string qdf = saved_as_qdf();
  EXPECT_NE(qdf.find("stream\nq\nendstream"), std::string::npos) << qdf;
  const std::string suffix = std::string("\nQ q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/") + std::string(kResource) +
                             " 12 Tf\n12 TL\n[(A)70(V)] TJ T*\nET\n\nQ\n";
  EXPECT_NE(qdf.find(suffix), std::string::npos) << qdf;
}

// The font is one indirect object listed under Root/PieceInfo/Numbrell/Fonts. The page gets a
// direct copy of its resources holding both F1 and the stamp font, while shared object 4 keeps
// only F1.
TEST_F(StampDocument, AddsTheStampFontToThePageAndTheDocument) {
  stamp_bytes(one_page(), {.stamps = {stamp_spec("X")}, .font = "Courier-Bold"});
  const cos::Object font_ref = at({"Root", "PieceInfo", "Numbrell", "Fonts"});
  const cos::Array* fonts = font_ref.as_array();
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->size(), 1u);
  const cos::IndirectId font = *(*fonts)[0].as_ref();
  const cos::Object dictionary = object(font.object);
  EXPECT_EQ(dictionary.as_dictionary()->get("BaseFont")->text(), "/Courier-Bold");
  EXPECT_EQ(dictionary.as_dictionary()->get("Subtype")->text(), "/Type1");
  EXPECT_EQ(*dictionary.as_dictionary()->get("Encoding"), cos::Object("WinAnsiEncoding"));

  const cos::Object page = object(6);
  const cos::Object* resources = page.as_dictionary()->get("Resources");
  // Before stamping, the page's Resources was a reference to object 4.
  ASSERT_NE(resources->as_dictionary(), nullptr) << "the page owns a direct copy";
  const cos::Object* fonts_on_page = resources->as_dictionary()->get("Font");
  EXPECT_EQ(fonts_on_page->as_dictionary()->get(kResource)->as_ref(), font);
  EXPECT_NE(fonts_on_page->as_dictionary()->get("F1"), nullptr);
  EXPECT_EQ(object(4), cos::Object(cos::Dictionary{{"Font", cos::Dictionary{{"F1", cos::IndirectId{3, 0}}}}}))
      << "the shared resources stay as they were";
}

// When the Font dictionary is an indirect object of its own, the stamp font is written into it.
// Resources still points to it, and each stamped page still gets direct Resources.
TEST_F(StampDocument, ASharedFontDictionaryGainsTheStampFont) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int fonts = pdf.add("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  const int resources = pdf.add(fmt::format("<< /Font {} 0 R >>", fonts));
  const int first = pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Resources {} 0 R >>", pages, resources));
  const int second = pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Resources {} 0 R >>", pages, resources));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R {} 0 R] /Count 2 >>", first, second));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  stamp_bytes(pdf.build(catalog), {.stamps = {stamp_spec("1"), stamp_spec("2")}});

  EXPECT_NE(object(static_cast<std::uint64_t>(fonts)).as_dictionary()->get(kResource), nullptr);
  EXPECT_EQ(object(static_cast<std::uint64_t>(resources)).as_dictionary()->get("Font")->as_ref(),
            (cos::IndirectId{static_cast<std::uint64_t>(fonts), 0}));
  for (int page : {first, second}) {
    EXPECT_NE(object(static_cast<std::uint64_t>(page)).as_dictionary()->get("Resources")->as_dictionary(), nullptr);
  }
}

// Pages whose Font resources name the Times font object 3 under the given names.
std::string pages_with_font_names(const std::vector<std::string>& names) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int times = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  std::string kids;
  for (const std::string& name : names) {
    const int page = pdf.add(fmt::format(
        "<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /{} {} 0 R >> >> >>", pages,
        name, times));
    kids += fmt::format("{} 0 R ", page);
  }
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, names.size()));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return pdf.build(catalog);
}

// The first draw collides on page 4, so the next draw is used, and on both pages, because one font
// record serves the whole document. The lambda drops each draw while more than one is left, so it
// repeats the last draw after that.
TEST_F(StampDocument, TheStampFontNeverTakesTheNameOfAFontThePageHolds) {
  // The first draw is the name that the first page holds already.
  std::vector<std::string> draws = {"abcdefghij", "klmnopqrst"};
  stamp_bytes(pages_with_font_names({std::string(kResource), "F1"}), {.stamps = {stamp_spec("1"), stamp_spec("2")}},
              [&](std::size_t) {
                std::string drawn = draws.front();
                if (draws.size() > 1) draws.erase(draws.begin());
                return drawn;
              });

  const cos::Object font_list = at({"Root", "PieceInfo", "Numbrell", "Fonts"});
  const cos::IndirectId stamp_font = *(*font_list.as_array())[0].as_ref();
  const cos::IndirectId times{3, 0};
  // The two pages built by pages_with_font_names.
  for (const std::uint64_t page : {4u, 5u}) {
    const cos::Object page_object = object(page);
    const cos::Object* fonts = page_object.as_dictionary()->get("Resources")->as_dictionary()->get("Font");
    EXPECT_EQ(fonts->as_dictionary()->get("NBLklmnopqrst")->as_ref(), stamp_font) << page;
    const std::string own_name = page == 4 ? std::string(kResource) : "F1";
    EXPECT_EQ(fonts->as_dictionary()->get(own_name)->as_ref(), times) << "the page's own font keeps its name";
  }
  const std::string qdf = saved_as_qdf();
  // No content stream refers to the taken name, so page 4's Times text is not drawn in the stamp
  // font.
  EXPECT_EQ(qdf.find("/" + std::string(kResource) + " 12 Tf"), std::string::npos) << qdf;
  EXPECT_NE(qdf.find("/NBLklmnopqrst 12 Tf"), std::string::npos) << qdf;
}

// alphabet_start returns the same letters on every draw, so every candidate name is taken. The
// stamp then ends in an Internal error and the file on disk keeps its bytes.
TEST_F(StampDocument, ARandomSourceThatGivesOnlyTakenNamesFailsTheStamp) {
  path_ = folder_ / "document.pdf";
  const std::string holding = pages_with_font_names({std::string(kResource)});
  write_file(path_, holding);
  const auto result = stamp_pdf(stamp_request(path_, {.stamps = {stamp_spec("1")}}), path_, kStampDate, alphabet_start);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(protocol_error(result).error_code(), numbrell::Internal);
  EXPECT_EQ(read_file(path_), holding) << "nothing is written";
}

// With resources only on the Pages node, object 6 (the first page) gets its own copy merged with
// the stamp font. Object 8, the unstamped second page, keeps inheriting them.
TEST_F(StampDocument, InheritedResourcesAreCopiedIntoThePage) {
  stamp_bytes(build_pdf({.pages = letter_pages(2), .resources_on_pages_node = true}), {.stamps = {stamp_spec("X")}});
  const cos::Object page_object = object(6);
  const cos::Dictionary& page = *page_object.as_dictionary();
  ASSERT_NE(page.get("Resources"), nullptr);
  const cos::Dictionary& fonts = *page.get("Resources")->as_dictionary()->get("Font")->as_dictionary();
  EXPECT_NE(fonts.get("F1"), nullptr);
  EXPECT_NE(fonts.get(kResource), nullptr);
  EXPECT_EQ(object(8).as_dictionary()->get("Resources"), nullptr) << "the second page has no stamp";
}

// Each case stamps the one page with a different trailer Info. PagesStamped is expected exactly
// when a first or last number is given; ModDate is expected in every case.
TEST_F(StampDocument, InformationKeys) {
  struct Case {
    const char* name;
    std::string trailer_extra;
    std::string begin, end;
    bool pages_stamped;
  };
  const Case cases[] = {
      {"no Info", "", "", "", false},
      {"Info with both numbers", "/Info << /Title (T) >>", "A1", "A9", true},
      {"only the first", "", "A1", "", true},
      {"only the last", "", "", "A9", true},
      {"Info leading nowhere", "/Info 99 0 R", "A1", "", true},
      {"Info that is no dictionary", "/Info (text)", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stamp_bytes(one_page("", c.trailer_extra), {.stamps = {stamp_spec("X")}, .num_begin = c.begin, .num_end = c.end});
    // These are the cases whose Info is absent, a dangling reference or a string. A new indirect
    // dictionary takes its place, and object 99 is never created.
    if (c.trailer_extra.find("<<") == std::string::npos) {
      EXPECT_TRUE(at({"Info"}).is_ref()) << "a new Info is an indirect object";
      EXPECT_FALSE(std::get<common::PendingSave::Pdf>(stamped_.pending.result).document->store().is_changed(99));
    }
    const cos::Dictionary info = *resolved({"Info"}).as_dictionary();
    EXPECT_EQ(info.get("ModDate")->text(), "(D:20240305140709+01'00')");
    EXPECT_EQ(info.contains("tolk_bates_NumBegin"), !c.begin.empty());
    EXPECT_EQ(info.contains("tolk_bates_NumEnd"), !c.end.empty());
    EXPECT_EQ(info.contains("tolk_bates_PagesStamped"), c.pages_stamped);
    if (c.pages_stamped) {
      // The count of stamped pages, written as a string.
      EXPECT_EQ(info.get("tolk_bates_PagesStamped")->text(), "(1)");
    }
  }
}

// Two labels for one page rename only that page, and without stamps no Fonts record is made.
TEST_F(StampDocument, LabelsWithoutStampsMakeNoFont) {
  stamp_bytes(one_page(), {.labels = {"ONE", "TWO"}});
  EXPECT_TRUE(at({"Root", "PieceInfo", "Numbrell", "Fonts"}).is_null());
  EXPECT_EQ(stamped_.response.page_count(), 1u);
  EXPECT_EQ(stamped_.response.page_renamed_count(), 1u);
}

TEST_F(StampDocument, LabelsOutsidePdfDocEncodingAreUtf16) {
  stamp_bytes(one_page(), {.labels = {"Ä-1"}});
  const cos::Array nums = *resolved({"Root", "PageLabels", "Nums"}).as_array();
  ASSERT_EQ(nums.size(), 2u);
  // The UTF-16BE byte order mark followed by two bytes for each character of the label.
  const cos::Bytes expected{0xFE, 0xFF, 0x00, 0xC4, 0x00, '-', 0x00, '1'};
  EXPECT_EQ(*nums[1].as_dictionary()->get("P")->string_bytes(), expected);
}

// The labels object stays unchanged, and the backup in PieceInfo refers to it. PageLabelsWritten
// marks that a backup record exists. The catalog's PageLabels then leads to the new labels, so
// resolved is needed.
TEST_F(StampDocument, KeepsThePreviousLabelsForUndo) {
  // Referenced labels stay untouched, so the backup still shows them.
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int page = pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] >>", pages));
  const int labels = pdf.add("<< /Nums [0 << /S /r >>] >>");
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R /PageLabels {} 0 R >>", pages, labels));
  cos::Document& document = stamp_bytes(pdf.build(catalog), {.labels = {"NEW"}});

  EXPECT_EQ(at({"Root", "PieceInfo", "Numbrell", "PageLabels"}).as_ref(),
            (cos::IndirectId{static_cast<std::uint64_t>(labels), 0}));
  EXPECT_FALSE(document.store().is_changed(static_cast<std::uint64_t>(labels)));
  EXPECT_EQ(at({"Root", "PieceInfo", "Numbrell", "PageLabelsWritten"}), cos::Object::boolean(true));
  const cos::Object new_nums = cos::Array{0, cos::Dictionary{{"P", cos::Object::text_string("NEW")}}};
  EXPECT_EQ(resolved({"Root", "PageLabels", "Nums"}), new_nums);

  // Direct labels: the backup holds a copy, the catalog the new labels.
  stamp_bytes(one_page("/PageLabels << /Nums [0 << /S /D >>] >>"), {.labels = {"NEW"}});
  const cos::Object old_labels = cos::Dictionary{{"Nums", cos::Array{0, cos::Dictionary{{"S", "D"}}}}};
  EXPECT_EQ(at({"Root", "PieceInfo", "Numbrell", "PageLabels"}), old_labels);
  EXPECT_EQ(at({"Root", "PageLabels", "Nums"}), new_nums);
}

// Undo inside the document takes every stamp back at once: the labels to give back are
// those from before the first stamp with labels, never an earlier stamp's.
TEST_F(StampDocument, ALaterStampKeepsTheRecordOfTheFirstStampsLabels) {
  const cos::Object new_nums = cos::Array{0, cos::Dictionary{{"P", cos::Object::text_string("NEW")}}};
  const struct {
    const char* name;
    std::string record;
    // A null value means no backup is expected.
    cos::Object backup;  // null: none
  } cases[] = {
      {"the document's own labels", "/PageLabels << /Nums [0 << /S /D >>] >> /PageLabelsWritten true",
       cos::Dictionary{{"Nums", cos::Array{0, cos::Dictionary{{"S", "D"}}}}}},
      {"a backup written before the flag was", "/PageLabels (older backup)",
       cos::Object::parens_string("older backup")},
      {"labels the document did not have", "/PageLabelsWritten true", cos::Object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stamp_bytes(one_page("/PageLabels << /Nums [0 << /P (L1) >>] >> /PieceInfo << /Numbrell << " + c.record +
                         " >> >>"),
                {.labels = {"NEW"}});
    EXPECT_EQ(at({"Root", "PieceInfo", "Numbrell", "PageLabels"}), c.backup);
    EXPECT_EQ(at({"Root", "PageLabels", "Nums"}), new_nums);
  }
}

// With no labels to keep, only the flag is written, and the new labels are an indirect object.
TEST_F(StampDocument, WithoutLabelsNoBackupIsWritten) {
  stamp_bytes(one_page(), {.labels = {"NEW"}});
  EXPECT_TRUE(at({"Root", "PieceInfo", "Numbrell", "PageLabels"}).is_null());
  EXPECT_EQ(at({"Root", "PieceInfo", "Numbrell", "PageLabelsWritten"}), cos::Object::boolean(true));
  EXPECT_TRUE(at({"Root", "PageLabels"}).is_ref());
}

}  // namespace
}  // namespace pagemill::stamp
