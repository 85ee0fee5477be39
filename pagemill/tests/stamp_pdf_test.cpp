/*
 * End-to-end tests that build PDF files on disk, stamp them through stamp() or through the
 * server's dispatch, and save them in place. The output is checked with qpdf --check, qpdf JSON,
 * and per-page text and word positions read back from the file. serve runs requests through
 * dispatch, so a ServerState carries the pending save from a stamp request to a later save
 * request. The tests cover page and stamp counts, placement on rotated, cropped and shifted pages,
 * WinAnsi characters and their widths, multi-line stamps, Info keys, page labels, refused inputs,
 * the pending state after a failure, and files in several layouts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "pagemill/src/server/dispatch.h"
#include "pagemill/tests/protocol_error.h"
#include "test_support/stamp_fixture.h"
#include "pagemill/tests/stamp_requests.h"
#include "test_support/stamp_tools.h"

namespace pagemill::server {
namespace {

using namespace testing;

// One request served as the pipe loop serves it.
numbrell::ResponseWrapper serve(ServerState& state, const std::string& uri, const numbrell::StampRequest& stamp) {
  // Only /nbl/stamp carries a body; other URIs such as /nbl/save are sent empty. Protocol errors
  // come back inside the ResponseWrapper as its error member.
  numbrell::RequestWrapper request;
  request.set_uri(uri);
  if (uri == "/nbl/stamp") *request.mutable_stamp() = stamp;
  numbrell::ResponseWrapper response;
  response.ParseFromString(dispatch(state, real_handlers(), std::move(request)).value());
  return response;
}

class StampPdf : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder / name;
    write_file(path, bytes);
    return path;
  }

  // Stamps, saves in place and checks the result with qpdf.
  numbrell::StampResponse stamp_and_save(const std::filesystem::path& path, const RequestSpec& spec) {
    auto stamped = stamp(path, spec);
    EXPECT_TRUE(stamped.ok()) << (stamped.ok() ? "" : protocol_error(stamped).DebugString());
    if (!stamped.ok()) return {};
    auto saved = save(stamped.value());
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : protocol_error(saved).DebugString());
    const CommandResult check = qpdf_check(path);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    return stamped.value().response;
  }

  ScratchFolder folder;
};

// The specs are used in page order, so page i shows "ALPHA-i". Pages 4 and 5 get nothing, and
// renamed stays 0 without labels.
TEST_F(StampPdf, StampsThePagesThatHaveAStampSpec) {
  const auto path = write("five.pdf", build_pdf({.pages = letter_pages(5)}));
  ServerState state;
  const auto answer = serve(
      state, "/nbl/stamp",
      stamp_request(path, {.stamps = {stamp_spec("ALPHA-1"), stamp_spec("ALPHA-2"), stamp_spec("ALPHA-3")}}));
  ASSERT_TRUE(answer.has_stamp()) << answer.DebugString();
  EXPECT_TRUE(serve(state, "/nbl/save", {}).has_save());
  const CommandResult check = qpdf_check(path);
  EXPECT_EQ(check.exit_code, 0) << check.output;

  const numbrell::StampResponse& response = answer.stamp();
  EXPECT_EQ(response.page_count(), 5u);
  EXPECT_EQ(response.page_stamped_count(), 3u);
  EXPECT_EQ(response.page_renamed_count(), 0u);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(page_text(path, page, page), "ALPHA-" + std::to_string(page)) << page;
  }
  EXPECT_EQ(page_text(path, 4, 4), "");
  EXPECT_EQ(page_text(path, 5, 5), "");
}

// Extra specs beyond the page count are ignored: one page, one stamp.
TEST_F(StampPdf, MoreStampSpecsThanPages) {
  const auto path = write("one.pdf", build_pdf({.pages = letter_pages(1)}));
  const auto response = stamp_and_save(path, {.stamps = {stamp_spec("A"), stamp_spec("B"), stamp_spec("C")}});
  EXPECT_EQ(response.page_count(), 1u);
  EXPECT_EQ(response.page_stamped_count(), 1u);
}

// location is a numbrell value or a raw integer; in the table, 7 and −1, which name no location,
// are expected at the bottom centre.
struct Placement {
  int location;
  // Expected on a Letter page, distance 36, from the top-left corner of the page.
  enum { Left, Centre, Right } column;
  bool top;
};

TEST_F(StampPdf, PlacesTheStampByLocationAndDistance) {
  const Placement placements[] = {
      {numbrell::BottomCenter, Placement::Centre, false}, {numbrell::TopLeft, Placement::Left, true},
      {numbrell::TopCenter, Placement::Centre, true},     {numbrell::TopRight, Placement::Right, true},
      {numbrell::BottomLeft, Placement::Left, false},     {numbrell::BottomRight, Placement::Right, false},
      {7, Placement::Centre, false},                      {-1, Placement::Centre, false},
  };
  for (const Placement& placement : placements) {
    SCOPED_TRACE(placement.location);
    const auto path = write("placed.pdf", build_pdf({.pages = letter_pages(1)}));
    stamp_and_save(path, {.stamps = {stamp_spec("PLACED", placement.location)}});
    const auto pages = words_by_page(path);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].words.size(), 1u);
    const Word& word = pages[0].words[0];
    // Word positions have their origin at the top-left, so for the Letter width 612, centre is 306
    // and the right margin ends at 612 − 36 = 576.
    switch (placement.column) {
      case Placement::Left: EXPECT_NEAR(word.x_min, 36, 1); break;
      case Placement::Centre: EXPECT_NEAR(word.centre_x(), 306, 1); break;
      case Placement::Right: EXPECT_NEAR(word.x_max, 612 - 36, 1); break;
    }
    if (placement.top) {
      // The glyphs hang from the first baseline, 36 + 12 points below the top edge.
      EXPECT_GE(word.y_min, 36 - 1);
      EXPECT_LE(word.y_max, 36 + 12 + 3.5);
    } else {
      // 792 − y_max is the word's lower edge measured from the bottom; a range of 33 to 37 around
      // 36 allows for the glyphs' descent.
      EXPECT_GE(792 - word.y_max, 33);
      EXPECT_LE(792 - word.y_max, 37);
    }
  }
}

// The expected size is the page as displayed. A rotation of 90 swaps it to 792 × 612; the crop box
// gives 500 − 100 = 400 by 700 − 50 = 650; the shifted media box still measures 412 − (−200) = 612
// by 1092 − 300 = 792.
TEST_F(StampPdf, PlacesTheStampOnTheDisplayedPage) {
  struct Case {
    const char* name;
    PageSpec page;
    bool crop_box;
    double width, height;
  };
  const Case cases[] = {
      {"rotated", {.extra = "/Rotate 90"}, false, 792, 612},
      {"rotated inherited", {.extra = ""}, false, 792, 612},
      {"cropped", {.extra = "/CropBox [100 50 500 700]"}, true, 400, 650},
      {"media box offset", {.media_box = "[-200 300 412 1092]"}, false, 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentSpec spec{.pages = {c.page}};
    // The second case gets its rotation only through inheritance from the Pages node.
    if (std::string(c.name) == "rotated inherited") spec.pages_node_extra = "/Rotate 90";
    const auto path = write("displayed.pdf", build_pdf(spec));
    stamp_and_save(path, {.stamps = {stamp_spec("SHOWN")}});
    // Only the cropped case asks for positions measured against the crop box.
    const auto pages = words_by_page(path, c.crop_box);
    // pdftotext gives word positions on the displayed page (its page size stays unrotated).
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].words.size(), 1u);
    const Word& word = pages[0].words[0];
    EXPECT_NEAR(word.centre_x(), c.width / 2, 1);
    EXPECT_GE(c.height - word.y_max, 33);
    EXPECT_LE(c.height - word.y_max, 37);
  }
}

// Characters outside ASCII that WinAnsiEncoding holds must come back unchanged in the page text.
TEST_F(StampPdf, TextOutsideAsciiComesBackAsWritten) {
  const auto path = write("text.pdf", build_pdf({.pages = letter_pages(3)}));
  const std::string texts[] = {"Bates 000123 – §", "Café “Zoë” € • ½", "Ødé Œuvre — ™ š ‰"};
  stamp_and_save(path, {.stamps = {stamp_spec(texts[0]), stamp_spec(texts[1]), stamp_spec(texts[2])}});
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(page_text(path, page, page), texts[page - 1]);
  }
}

// Every character WinAnsiEncoding holds is stamped as typed and measured with its own
// width, so that a right-aligned stamp ends at its margin; the rest become "?".
TEST_F(StampPdf, EveryWinAnsiCharacterIsStampedAndMeasuredAsTyped) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;  // what pdftotext reads
  } cases[] = {
      {"German capitals and superscripts", "ÄÖÜ x¹ x² x³", "ÄÖÜ x¹ x² x³"},
      {"Latin-1 block", "¡¢£¤¥¦§¨©ª«¬®¯°±´µ¶·¸º»¼½¾¿ÀÁÂÃÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ",
       "¡¢£¤¥¦§¨©ª«¬®¯°±´µ¶·¸º»¼½¾¿ÀÁÂÃÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"},
      {"Typographic block", "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ", "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"},
      // WinAnsiEncoding draws the soft hyphen as a hyphen.
      {"Soft hyphen", "AB\u00ADCD", "AB-CD"},
      {"Tab and control", "A\tB\x01" "C", "A?B?C"},
      {"Ligatures", "\uFB01\uFB02x", "??x"},
      {"Other scripts", "Ω 日本 Ж", "? ?? ?"},
      // Glyphs of the standard fonts that WinAnsiEncoding has no code for.
      {"Outside WinAnsi", "Łódź ı −", "?ód? ? ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = write("characters.pdf", build_pdf({.pages = letter_pages(1)}));
    // Size 8 at distance 36 from the bottom-right, so any width mismeasured by the stamp shifts
    // the end of the line away from the margin.
    stamp_and_save(path, {.stamps = {stamp_spec(c.text, numbrell::BottomRight, 8, 36)}});
    EXPECT_EQ(page_text(path, 1, 1), c.shown);
    const auto pages = words_by_page(path);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].words.empty());
    // pdftotext places each glyph by the font's own widths: the text ends at the margin
    // only when the stamp was measured with the same widths.
    EXPECT_NEAR(pages[0].words.back().x_max, pages[0].width - 36, 0.1);
  }
}

TEST_F(StampPdf, SeveralLinesGoUpFromTheBottomEdge) {
  const auto path = write("lines.pdf", build_pdf({.pages = letter_pages(1)}));
  // Both "\n" and "\r\n" break lines, giving three words. The lines stack upward, so THREE, the
  // last, sits lowest at 36 points above the edge.
  stamp_and_save(path, {.stamps = {stamp_spec("ONE\nTWO\r\nTHREE", numbrell::BottomLeft, 10, 36)}});
  const auto words = words_by_page(path)[0].words;
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].text, "ONE");
  EXPECT_EQ(words[2].text, "THREE");
  // Baselines ten points apart, the last one 36 points above the bottom edge.
  EXPECT_NEAR(words[2].y_max - words[0].y_max, 20, 0.5);
  EXPECT_NEAR(words[0].x_min, 36, 0.5);
}

// The JSON dump shows decoded strings with a "u:" prefix, which the searches below match.
std::string qpdf_json(const std::filesystem::path& path) {
  return run_command("qpdf --json --json-key=qpdf " + quoted(path)).output;
}

TEST_F(StampPdf, WritesTheDocumentInformationKeys) {
  const auto path = write("info.pdf", build_pdf({.pages = letter_pages(2)}));
  stamp_and_save(path, {.stamps = {stamp_spec("X")}, .num_begin = "ABC000001", .num_end = "ABC000002"});
  const std::string json = qpdf_json(path);
  EXPECT_NE(json.find(R"("/tolk_bates_NumBegin": "u:ABC000001")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("/tolk_bates_NumEnd": "u:ABC000002")"), std::string::npos);
  EXPECT_NE(json.find(R"("/tolk_bates_PagesStamped": "u:1")"), std::string::npos);
  // ModDate must be in PDF date form: 14 digits, then a sign and an hh'mm' offset.
  EXPECT_TRUE(std::regex_search(json, std::regex(R"("/ModDate": "u:D:\d{14}[+-]\d\d'\d\d'")"))) << json;
}

// Without num_begin or num_end, no tolk_bates_ key is written at all, not even PagesStamped.
TEST_F(StampPdf, WithoutBatesNumbersOnlyTheDateIsWritten) {
  const auto path = write("info.pdf", build_pdf({.pages = letter_pages(1), .trailer_extra = ""}));
  stamp_and_save(path, {.stamps = {stamp_spec("X")}});
  const std::string json = qpdf_json(path);
  EXPECT_NE(json.find("/ModDate"), std::string::npos);
  EXPECT_EQ(json.find("tolk_bates_"), std::string::npos);
}

// Ten labels for four pages give Nums entries only for indices 0 to 3. With no stamps, no Fonts
// record appears.
TEST_F(StampPdf, LabelsOnlyLabelAsManyPagesAsThereAre) {
  const auto path = write("labels.pdf", build_pdf({.pages = letter_pages(4)}));
  RequestSpec spec;
  for (int i = 0; i < 10; ++i) spec.labels.push_back("DOC-" + std::to_string(i + 1));
  const auto response = stamp_and_save(path, spec);
  EXPECT_EQ(response.page_count(), 4u);
  EXPECT_EQ(response.page_stamped_count(), 0u);
  EXPECT_EQ(response.page_renamed_count(), 4u);
  const std::string json = qpdf_json(path);
  const std::regex nums(
      R"re("/Nums": \[\s*0,\s*\{\s*"/P": "u:DOC-1"\s*\},\s*1,\s*\{\s*"/P": "u:DOC-2"\s*\},\s*2,\s*\{\s*"/P": "u:DOC-3"\s*\},\s*3,\s*\{\s*"/P": "u:DOC-4"\s*\}\s*\])re");
  EXPECT_TRUE(std::regex_search(json, nums)) << json;
  EXPECT_EQ(json.find("/Fonts"), std::string::npos);
  const auto labels = run_command("qpdf --json --json-key=pagelabels " + quoted(path)).output;
  EXPECT_NE(labels.find("DOC-4"), std::string::npos);
}

TEST_F(StampPdf, RefusesWhatItCannotStamp) {
  const auto plain = write("plain.pdf", build_pdf({.pages = letter_pages(1)}));
  const auto encrypted_bytes =
      build_pdf({.pages = letter_pages(1), .trailer_extra = "/Encrypt << /Filter /Standard /V 1 /R 2 >>"});
  const auto encrypted = write("locked.pdf", encrypted_bytes);
  const auto text = write("notes.txt", "not a pdf");
  const auto no_extension = write("noext", build_pdf({.pages = letter_pages(1)}));
  PdfBuilder array_root;
  const auto catalog_not_dictionary = write("array-root.pdf", array_root.build(array_root.add("[1 2 3]")));
  PdfBuilder countless;
  const int catalog = countless.reserve();
  const int pages = countless.reserve();
  const int page = countless.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] >>", pages));
  countless.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count /Many >>", page));
  countless.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  const auto no_count = write("no-count.pdf", countless.build(catalog));
  // A band as high as the page leaves no room for the content: the shrink cannot be undone.
  numbrell::StampSpec dodging = stamp_spec("X", numbrell::BottomCenter, 12, 780);
  dodging.set_dodge(true);

  struct Case {
    std::filesystem::path path;
    RequestSpec spec;
    numbrell::ErrorCode code;
    const char* explanation;
  };
  // Font names are compared with their case, so "helvetica" is refused like Symbol. An empty
  // request is a BadRequest. A file without a .pdf extension is UnknownFileFormat even when its
  // bytes are a PDF. A /Count that is not a number fails even for a labels-only request.
  const Case cases[] = {
      {encrypted, {.stamps = {stamp_spec("X")}}, numbrell::Encrypted, nullptr},
      {plain, {.stamps = {stamp_spec("X")}, .font = "Symbol"}, numbrell::BadRequest,
       "Symbol is not one of the 14 predefined PDF fonts."},
      {plain, {.stamps = {stamp_spec("X")}, .font = "helvetica"}, numbrell::BadRequest,
       "helvetica is not one of the 14 predefined PDF fonts."},
      {plain, {}, numbrell::BadRequest, "labels and stamp both empty: nothing to do"},
      {plain, {.stamps = {dodging}}, numbrell::Internal, nullptr},
      {text, {.stamps = {stamp_spec("X")}}, numbrell::UnknownFileFormat, nullptr},
      {no_extension, {.stamps = {stamp_spec("X")}}, numbrell::UnknownFileFormat, nullptr},
      {folder / "missing.pdf", {.stamps = {stamp_spec("X")}}, numbrell::NotFound, nullptr},
      {catalog_not_dictionary, {.stamps = {stamp_spec("X")}}, numbrell::Corrupt, nullptr},
      {no_count, {.labels = {"A"}}, numbrell::Corrupt, nullptr},
  };
  const std::string plain_bytes = read_file(plain);
  for (const Case& c : cases) {
    // The font is added to the trace because several cases share plain.pdf.
    SCOPED_TRACE(c.path.filename().string() + " " + c.spec.font);
    const auto result = stamp(c.path, c.spec);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(protocol_error(result).error_code(), c.code);
    if (c.explanation) {
      EXPECT_EQ(protocol_error(result).notes().at("explanation"), c.explanation);
    }
  }
  // A refused stamp leaves the files' bytes as they were.
  EXPECT_EQ(read_file(encrypted), encrypted_bytes);
  EXPECT_EQ(read_file(plain), plain_bytes);
}

// A failed stamp also drops the pending save left by an earlier successful stamp. The following
// save therefore reports NoPendingSave and the file keeps its bytes.
TEST_F(StampPdf, AFailedStampLeavesNoPendingSave) {
  const auto path = write("pending.pdf", build_pdf({.pages = letter_pages(2)}));
  const std::string before = read_file(path);
  ServerState state;
  const auto good = stamp_request(path, {.stamps = {stamp_spec("X")}});
  const auto bad = stamp_request(path, {.stamps = {stamp_spec("X")}, .font = "Symbol"});

  EXPECT_EQ(serve(state, "/nbl/stamp", good).stamp().page_stamped_count(), 1u);
  EXPECT_TRUE(state.pending.has_value());
  EXPECT_EQ(serve(state, "/nbl/stamp", bad).error().error_code(), numbrell::BadRequest);
  EXPECT_FALSE(state.pending.has_value());
  EXPECT_EQ(serve(state, "/nbl/save", {}).error().error_code(), numbrell::NoPendingSave);
  EXPECT_EQ(read_file(path), before);
}

// "Report.PDF" is accepted, so the extension check ignores case.
TEST_F(StampPdf, ExtensionIsComparedInAnyLetterCase) {
  const auto path = write("Report.PDF", build_pdf({.pages = letter_pages(1)}));
  EXPECT_TRUE(stamp(path, {.stamps = {stamp_spec("X")}}).ok());
}

// A page given directly in Kids is stamped as an object of its own; a node given so that
// holds kids is refused.
TEST_F(StampPdf, ADirectKidIsStampedWhenItIsAPage) {
  const struct {
    const char* kid;
    std::optional<numbrell::ErrorCode> refusal;
  } cases[] = {{"<< /Type /Page /MediaBox [0 0 612 792] >>", std::nullopt},
               {"<< /Type /Pages /Kids [] /Count 0 >>", numbrell::Corrupt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kid);
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.add(fmt::format("<< /Type /Pages /Kids [{}] /Count 1 >>", c.kid));
    pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
    const auto path = write("direct.pdf", pdf.build(catalog));
    const auto result = stamp(path, {.stamps = {stamp_spec("X")}});
    if (c.refusal) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(protocol_error(result).error_code(), *c.refusal);
    } else {
      ASSERT_TRUE(result.ok()) << protocol_error(result).DebugString();
      EXPECT_EQ(result.value().response.page_stamped_count(), 1u);
    }
  }
}

// Files in the forms that other programs write.
TEST_F(StampPdf, StampsEveryFormOfFile) {
  struct Case {
    const char* name;
    DocumentSpec spec;
    const char* qpdf_options;  // rewrite the fixture first with these
  };
  const Case cases[] = {
      {"classic table", {.pages = letter_pages(3)}, nullptr},
      {"cross-reference stream and object streams", {.pages = letter_pages(3)}, "--object-streams=generate"},
      {"inherited resources and media box",
       {.pages = std::vector<PageSpec>(3, PageSpec{.media_box = ""}),
        .pages_node_extra = "/MediaBox [0 0 595 842]",
        .resources_on_pages_node = true},
       nullptr},
      {"contents as array", {.pages = letter_pages(3), .contents_as_array = true}, nullptr},
      {"Info leading nowhere", {.pages = letter_pages(3), .trailer_extra = "/Info 99 0 R"}, nullptr},
      {"incremental update present", {.pages = letter_pages(3)}, "incremental"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = write("form.pdf", build_pdf(c.spec));
    const std::string options = c.qpdf_options ? c.qpdf_options : "";
    // The incremental case stamps and saves once first, so the file already carries an earlier
    // update and page 1 shows EARLIER as well, which is why find is used below.
    if (options == "incremental") {
      // A second stamp and save stands for another program's earlier update.
      stamp_and_save(path, {.stamps = {stamp_spec("EARLIER")}});
    } else if (!options.empty()) {
      const auto rewritten = folder / "rewritten.pdf";
      ASSERT_EQ(run_command("qpdf " + options + " " + quoted(path) + " " + quoted(rewritten)).exit_code, 0);
      // Later steps stamp and check the rewritten copy, not the file as built.
      path = rewritten;
    }
    const auto response = stamp_and_save(
        path, {.stamps = {stamp_spec("FORM-1"), stamp_spec("FORM-2"), stamp_spec("FORM-3")}, .labels = {"a", "b"}});
    EXPECT_EQ(response.page_count(), 3u);
    EXPECT_EQ(response.page_stamped_count(), 3u);
    EXPECT_EQ(response.page_renamed_count(), 2u);
    for (int page = 1; page <= 3; ++page) {
      EXPECT_NE(page_text(path, page, page).find("FORM-" + std::to_string(page)), std::string::npos) << page;
    }
  }
}

}  // namespace
}  // namespace pagemill::server
