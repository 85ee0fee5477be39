#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/param_names.h"

// Crafted files that used to be stamped wrongly while the answer said success: each
// page must show exactly its own number, whole on the page, in poppler and mupdf alike,
// the file must pass qpdf's check, and undo must give the file back.
namespace pagemill::server::testing {
namespace {

constexpr const char* kGrey = "0.5 g 20 20 40 40 re f";

// Pages with the content given for each, sharing one resources dictionary that holds
// the font /F1 and `resources` besides.
struct CraftedPages {
  std::vector<std::string> contents;
  std::string page_extra;  // further entries of every page
  std::string resources;   // further entries of the resources
  std::string catalog_extra;
  std::string media_box = "[0 0 612 792]";
};

std::string crafted_pdf(const CraftedPages& spec) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  std::string kids;
  for (const std::string& content : spec.contents) {
    const int stream = pdf.add_stream("", content);
    kids += fmt::format(
        "{} 0 R ", pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox {} /Contents {} 0 R "
                                       "/Resources << /Font << /F1 {} 0 R >> {} >> {} >>",
                                       pages, spec.media_box, stream, font, spec.resources, spec.page_extra)));
  }
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, spec.contents.size()));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R {} >>", pages, spec.catalog_extra));
  return pdf.build(catalog);
}

// Every page's /Contents is the same indirect array of two streams.
std::string shared_contents_pdf(int page_count) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int first = pdf.add_stream("", "0.5 g");
  const int second = pdf.add_stream("", "20 20 40 40 re f");
  const int array = pdf.add(fmt::format("[{} 0 R {} 0 R]", first, second));
  std::string kids;
  for (int i = 0; i < page_count; ++i)
    kids += fmt::format("{} 0 R ", pdf.add(fmt::format(
                                       "<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R >>",
                                       pages, array)));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, page_count));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return pdf.build(catalog);
}

// A page drawn inside an open marked-content section of an optional-content group that
// is switched off.
std::string hidden_group_pdf() {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int group = pdf.add("<< /Type /OCG /Name (hidden) >>");
  const int stream = pdf.add_stream("", fmt::format("/OC /oc1 BDC {}", kGrey));
  const int page = pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                                       "/Resources << /Properties << /oc1 {} 0 R >> >> >>",
                                       pages, stream, group));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R /OCProperties << /OCGs [{} 0 R] "
                               "/D << /OFF [{} 0 R] >> >> >>",
                               pages, group, group));
  return pdf.build(catalog);
}

// Three pages of which the first also carries an empty /Kids.
std::string page_with_kids_pdf(const std::string& count) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  std::string kids;
  for (int i = 0; i < 3; ++i) {
    const int stream = pdf.add_stream("", kGrey);
    kids += fmt::format("{} 0 R ", pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] "
                                                       "/Contents {} 0 R {} >>",
                                                       pages, stream, i == 0 ? "/Kids []" : "")));
  }
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, count));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return pdf.build(catalog);
}

// The page's /Resources is a stream whose dictionary holds the resources.
std::string resources_stream_pdf() {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  const int resources = pdf.add_stream(fmt::format("/Font << /F1 {} 0 R >>", font), "not resources");
  const int stream = pdf.add_stream("", kGrey);
  const int page = pdf.add(fmt::format(
      "<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Resources {} 0 R >>", pages,
      stream, resources));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return pdf.build(catalog);
}

std::string fifty_saved_states() {
  std::string content;
  for (int i = 0; i < 50; ++i) content += "q 0.5 0 0 0.5 0 0 cm ";
  return crafted_pdf({.contents = {content + kGrey}});
}

struct Crafted {
  const char* name;
  std::function<std::string()> build;
  int pages;
  double user_unit = 1;  // poppler draws a unit as a point, mupdf as /UserUnit points
  // Its content ends inside objects, of which qpdf and mupdf complain; the stamp ends
  // them, and of the stamped file they complain no more.
  bool unfinished_content = false;
};

const Crafted kCrafted[] = {
    {"contents array shared by two pages", [] { return shared_contents_pdf(2); }, 2},
    {"contents array shared by three pages", [] { return shared_contents_pdf(3); }, 3},
    // Each state is set before a "q" that the content leaves open: restoring that one
    // state is not enough.
    {"scaling before an unclosed q",
     [] { return crafted_pdf({.contents = {std::string(kGrey) + " 0.001 0 0 0.001 0 0 cm q"}}); }, 1},
    {"tiny clip before an unclosed q", [] { return crafted_pdf({.contents = {std::string(kGrey) + " 0 0 1 1 re W n q"}}); },
     1},
    {"invisible text render mode before an unclosed q and text object",
     [] { return crafted_pdf({.contents = {std::string(kGrey) + " 3 Tr q BT /F1 12 Tf"}}); }, 1},
    {"clipping text render mode before an unclosed q and text object",
     [] { return crafted_pdf({.contents = {std::string(kGrey) + " 7 Tr q BT /F1 12 Tf"}}); }, 1},
    {"zero horizontal scaling before an unclosed q",
     [] { return crafted_pdf({.contents = {std::string(kGrey) + " 0 Tz q"}}); }, 1},
    {"fill alpha 0 before an unclosed q",
     [] {
       return crafted_pdf({.contents = {std::string(kGrey) + " /Clear gs q"},
                           .resources = "/ExtGState << /Clear << /Type /ExtGState /ca 0 /CA 0 >> >>"});
     },
     1},
    {"fifty nested q", fifty_saved_states, 1},
    // Whatever follows content that ends inside a string or an array is read as part of
    // it: the stamp ends them first.
    {"content ending inside strings and arrays",
     [] {
       const std::string text = std::string(kGrey) + " BT /F1 12 Tf 72 700 Td ";
       return crafted_pdf({.contents = {text + "(unended", text + R"x((unended \) (after a backslash \)x",
                                        text + "(nested (unended", text + "[(unended) -250 (array",
                                        text + "[(unended) 120 <4142", text + "<41 42"}});
     },
     6, 1, true},
    {"open marked content of a hidden group", hidden_group_pdf, 1},
    {"page carrying an empty Kids", [] { return page_with_kids_pdf("3"); }, 3},
    {"resources that are a stream", resources_stream_pdf, 1},
    {"UserUnit 10", [] { return crafted_pdf({.contents = {kGrey}, .page_extra = "/UserUnit 10"}); }, 1, 10},
    // Two inches square on paper.
    {"UserUnit 0.01",
     [] {
       return crafted_pdf({.contents = {"0.5 g 2000 2000 4000 4000 re f"},
                           .page_extra = "/UserUnit 0.01",
                           .media_box = "[0 0 14400 14400]"});
     },
     1, 0.01},
};

// The pages rendered in grey by mupdf, as render_pages renders them by poppler.
std::vector<GreyPage> render_pages_mupdf(const std::filesystem::path& pdf, const std::filesystem::path& folder,
                                         double dpi) {
  const std::string prefix = "mupdf-" + pdf.stem().string() + "-";
  run_command(fmt::format("mutool draw -q -r {} -c gray -o {} {}", dpi, quoted(folder / (prefix + "%d.pgm")), quoted(pdf)));
  std::vector<GreyPage> pages;
  for (int page = 1;; ++page) {
    const auto file = folder / (prefix + std::to_string(page) + ".pgm");
    if (!std::filesystem::exists(file)) break;
    pages.push_back(read_grey_page(file));
  }
  return pages;
}

using Renderer = std::vector<GreyPage> (*)(const std::filesystem::path&, const std::filesystem::path&, double);

// Each page of `stamped` differs from the same page of `original` where the stamp is
// drawn, and a stamp of a dozen characters changes far more than a few pixels.
void expect_stamp_drawn(const char* renderer_name, Renderer render, double dpi, const std::filesystem::path& original,
                        const std::filesystem::path& stamped, const std::filesystem::path& folder) {
  SCOPED_TRACE(renderer_name);
  const auto before = render(original, folder, dpi);
  const auto after = render(stamped, folder, dpi);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t page = 0; page < after.size(); ++page) {
    const double pixels = static_cast<double>(after[page].pixels.size());
    EXPECT_GT(differing_share(after[page], before[page]) * pixels, 30) << "page " << page + 1;
  }
}

std::string crafted_page_number(int page) { return fmt::format("HX{:06}", page); }

void PrintTo(const Crafted& crafted, std::ostream* out) { *out << crafted.name; }

class CraftedPdf : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedPdf, EveryPageShowsExactlyItsOwnNumberWholeOnThePage) {
  const Crafted& crafted = GetParam();
  const CraftedFile file(crafted.build());
  const auto& [folder, original, document, bytes] = file;
  stamp_and_save(document, stamps_for_pages(crafted.pages, crafted_page_number));

  // Clean, or with no warning but those the crafted file itself earns (a page that
  // carries Kids).
  const CommandResult check = qpdf_check(document);
  EXPECT_EQ(check.exit_code, crafted.unfinished_content ? 0 : qpdf_check(original).exit_code) << check.output;
  EXPECT_NE(check.exit_code, 2) << check.output;
  // mupdf draws every page without complaint.
  EXPECT_EQ(run_command("mutool draw -q " + quoted(document)).exit_code, 0);
  if (!crafted.unfinished_content) {
    EXPECT_EQ(run_command("mutool draw -q " + quoted(original)).exit_code, 0);
  }
  const auto pages = words_by_page(document);
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(crafted.pages));
  for (int page = 1; page <= crafted.pages; ++page) {
    EXPECT_EQ(page_text(document, page, page), crafted_page_number(page)) << "page " << page;
    for (const Word& word : pages[static_cast<std::size_t>(page - 1)].words) {
      EXPECT_GE(word.x_min, 0);
      EXPECT_GE(word.y_min, 0);
      EXPECT_LE(word.x_max, pages[static_cast<std::size_t>(page - 1)].width);
      EXPECT_LE(word.y_max, pages[static_cast<std::size_t>(page - 1)].height);
      // 12 points on paper, however long the page's unit.
      EXPECT_NEAR((word.y_max - word.y_min) * crafted.user_unit, 12, 4);
    }
  }
  // Both draw the page at the same size in pixels.
  expect_stamp_drawn("poppler", render_pages, 36 * crafted.user_unit, original, document, folder.path());
  expect_stamp_drawn("mupdf", render_pages_mupdf, 36, original, document, folder.path());

  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(read_file(document), bytes);
}

// Each file is a test of its own, as each is drawn by two renderers and checked by qpdf.
INSTANTIATE_TEST_SUITE_P(Each, CraftedPdf, ::testing::ValuesIn(kCrafted),
                         [](const ::testing::TestParamInfo<Crafted>& test) {
                           return test_support::param_name(test.param.name);
                         });

TEST(StampCrafted, AStampThatWouldNotLieWholeOnItsPageIsRefused) {
  struct Case {
    const char* name;
    numbrell::StampSpec second_page;
  };
  numbrell::StampSpec far_dodge = stamp_spec("HX000002", numbrell::TopRight, 12, 7200);
  far_dodge.set_dodge(true);
  const Case cases[] = {
      {"100 inches from the bottom edge", stamp_spec("HX000002", numbrell::BottomCenter, 12, 7200)},
      {"100 inches from the top edge", stamp_spec("HX000002", numbrell::TopLeft, 12, 7200)},
      {"100 inches from the right edge with dodge", far_dodge},
      {"3,000 characters", stamp_spec(std::string(3000, 'X'))},
      {"a line wider than the page", stamp_spec("HX000002", numbrell::BottomLeft, 150, 36)},
      {"more lines than the page is high", stamp_spec(std::string(80, '\n') + "HX000002")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    const std::string bytes = crafted_pdf({.contents = {kGrey, kGrey}});
    write_file(document, bytes);
    const auto stamped = stamp(document, {.stamps = {stamp_spec("HX000001"), c.second_page}});
    ASSERT_FALSE(stamped.ok());
    EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::BadRequest);
    EXPECT_TRUE(protocol_error(stamped).notes().at("explanation").starts_with("the stamp of page 2 does not lie whole"))
        << protocol_error(stamped).notes().at("explanation");
    EXPECT_EQ(read_file(document), bytes);
  }
}

// A stamp closes what the content before it leaves open, up to a bound; content that
// leaves more open is refused and the file stays as it was.
TEST(StampCrafted, ContentLeavingTooMuchOpenIsRefused) {
  const auto repeated = [](const std::string& op, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += op;
    return text;
  };
  struct Case {
    const char* name;
    std::string content;
    const char* refusal;  // nullptr: stamped
  };
  const Case cases[] = {
      {"1024 q", repeated("q\n", 1024), nullptr},
      {"1025 q", repeated("q\n", 1025), "(page 2 leaves 1025)"},
      {"1000 q and 25 BMC", repeated("q\n", 1000) + repeated("/T BMC\n", 25), "(page 2 leaves 1025)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    const std::string bytes = crafted_pdf({.contents = {kGrey, c.content}});
    write_file(document, bytes);
    const auto stamped = stamp(document, {.stamps = {stamp_spec("HX000001"), stamp_spec("HX000002")}});
    if (c.refusal == nullptr) {
      EXPECT_TRUE(stamped.ok()) << protocol_error(stamped).DebugString();
      continue;
    }
    ASSERT_FALSE(stamped.ok());
    EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Unimplemented);
    EXPECT_EQ(protocol_error(stamped).notes().at("feature"),
              std::string("page content that leaves more than 1024 graphics states and marked-content sections open ") +
                  c.refusal);
    EXPECT_TRUE(protocol_error(stamped).notes().at("message").ends_with(std::string(c.refusal) +
                                                                " is not implemented.  Please contact support.\r\n"))
        << protocol_error(stamped).notes().at("message");
    EXPECT_EQ(read_file(document), bytes);
  }
}

// Content that ends inside a dictionary, an inline image or an array of more than
// numbers and strings cannot be ended for every reader by anything the stamp adds
// (mupdf reads no other array in content): it is refused and the file stays as it was.
TEST(StampCrafted, ContentEndingInsideWhatCannotBeEndedIsRefused) {
  const std::string text = std::string(kGrey) + " BT /F1 12 Tf 72 700 Td ";
  const std::string cases[] = {
      text + "/P << /MCID 0",
      text + "(a) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G",
      text + "(a) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID x",
      text + "[(a) >> (b",
      text + "[[(a)] (b",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    const std::string bytes = crafted_pdf({.contents = {kGrey, content}});
    write_file(document, bytes);
    const auto stamped = stamp(document, {.stamps = {stamp_spec("HX000001"), stamp_spec("HX000002")}});
    ASSERT_FALSE(stamped.ok());
    EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Unimplemented);
    EXPECT_TRUE(protocol_error(stamped).notes().at("feature").ends_with("(page 2)"))
        << protocol_error(stamped).notes().at("feature");
    EXPECT_EQ(read_file(document), bytes);
  }
}

// A dodge moves the page's annotations and patterns; once another program has rewritten
// the file, in-document undo must put every one of them back as it was.
TEST(StampCrafted, UndoAfterADodgeAndARewriteTakesBackEverythingTheDodgeMoved) {
  const ScratchFolder folder;
  const auto document = folder / "document.pdf";
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 600 300 630] /F 4 >>");
  const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [100 500 300 530] /OH 7 /Border [0 0 0] >>");
  const int pattern = pdf.add_stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                     "/Matrix [1 0 0 1 5 5] /Resources << >>",
                                     "0 g 0 0 5 5 re f");
  const int plain_pattern = pdf.add_stream(
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>",
      "0 g 0 0 5 5 re f");
  const int stream = pdf.add_stream("", "/Pattern cs /P1 scn 40 40 532 300 re f /P2 scn 40 400 532 300 re f");
  const int page = pdf.add(fmt::format(
      "<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Annots [{} 0 R {} 0 R] "
      "/Resources << /Pattern << /P1 {} 0 R /P2 {} 0 R >> >> >>",
      pages, stream, widget, link, pattern, plain_pattern));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  write_file(document, pdf.build(catalog));
  const auto original = folder / "original.pdf";
  ASSERT_EQ(run_command("qpdf " + quoted(document) + " " + quoted(original)).exit_code, 0);

  stamp_and_save(document, {.stamps = {dodge_spec("HX000001")}});
  // The objects of a file as qpdf gives them in JSON, without white space.
  const auto objects_of = [&](const std::filesystem::path& path, const char* name) {
    const auto copy = folder / name;
    EXPECT_EQ(run_command("qpdf --object-streams=disable " + quoted(path) + " " + quoted(copy)).exit_code, 0);
    std::string json = run_command("qpdf --json=2 --json-key=qpdf " + quoted(copy)).output;
    std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
    return json;
  };
  ASSERT_NE(objects_of(document, "stamped-objects.pdf").find(R"("/OH":30)"), std::string::npos)
      << "the dodge gave the widget no /OH";
  const auto rewritten = folder / "rewritten.pdf";
  ASSERT_EQ(run_command("qpdf " + quoted(document) + " " + quoted(rewritten)).exit_code, 0);
  ASSERT_TRUE(undo(rewritten).ok());
  EXPECT_EQ(qpdf_check(rewritten).exit_code, 0);

  // Every annotation and pattern of the undone file is as in the original.
  const std::string undone = objects_of(rewritten, "undone-objects.pdf");
  const std::string before = objects_of(original, "original-objects.pdf");
  for (const char* text :
       {R"("/Rect":[100,600,300,630])", R"("/Rect":[100,500,300,530])", R"("/OH":7)", R"("/Matrix":[1,0,0,1,5,5])"}) {
    EXPECT_NE(before.find(text), std::string::npos) << text;
    EXPECT_NE(undone.find(text), std::string::npos) << text << "\n" << undone;
  }
  const auto occurrences = [](const std::string& json, std::string_view key) {
    std::size_t count = 0;
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) ++count;
    return count;
  };
  // No /OH added to the widget, no /Matrix added to the pattern that had none.
  EXPECT_EQ(occurrences(undone, R"("/OH":)"), occurrences(before, R"("/OH":)")) << undone;
  EXPECT_EQ(occurrences(undone, R"("/Matrix":)"), occurrences(before, R"("/Matrix":)")) << undone;
  const auto shown = render_pages(rewritten, folder.path());
  const auto expected = render_pages(original, folder.path());
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_LT(differing_share(shown[0], expected[0]), 0.005);
}

// The stamp rewrites the document information: its other values must read back as
// they were.
TEST(StampCrafted, RewrittenValuesKeepTheirMeaning) {
  const ScratchFolder folder;
  const auto document = folder / "document.pdf";
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int stream = pdf.add_stream("", kGrey);
  const int page = pdf.add(
      fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R >>", pages, stream));
  const int info = pdf.add("<< /Title (A\\rB) /Subject (C\\r\\nD) /Author (E\\nF) >>");
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  write_file(document, pdf.build(catalog, fmt::format("/Info {} 0 R", info)));
  stamp_and_save(document, {.stamps = {stamp_spec("HX000001")}, .num_begin = "HX000001"});

  const std::string json = run_command("qpdf --json --json-key=qpdf " + quoted(document)).output;
  EXPECT_NE(json.find(R"("/Title": "u:A\rB")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("/Subject": "u:C\r\nD")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("/Author": "u:E\nF")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("/tolk_bates_NumBegin": "u:HX000001")"), std::string::npos) << json;
}

// How often `number` stands in `text` as a whole number, not as part of a longer one.
std::size_t occurrences_as_number(const std::string& text, const std::string& number) {
  const auto part_of_number = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  };
  std::size_t count = 0;
  for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
    const bool starts = at == 0 || !part_of_number(text[at - 1]);
    const std::size_t end = at + number.size();
    const bool ends = end == text.size() || !part_of_number(text[end]);
    count += starts && ends ? 1 : 0;
  }
  return count;
}

// The stamp rewrites the document information and the page dictionary: integers in
// them must be written back with all their digits. qpdf reads integers of 64 bits and
// takes larger ones for no object at all, so for those it must find just what it
// found in the original.
TEST(StampCrafted, RewrittenIntegersKeepTheirDigits) {
  const struct {
    std::vector<std::string> integers;
    bool fit_64_bits;
  } cases[] = {
      {{"9007199254740993", "-9007199254740993", "-9223372036854775808", "9223372036854775807"}, true},
      {{"18446744073709551616", "123456789012345678901234567890", "-123456789012345678901234567890"}, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.integers.front());
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    std::string entries;
    for (std::size_t i = 0; i < row.integers.size(); ++i) entries += fmt::format("/Nb{} {} ", i, row.integers[i]);
    const std::string list = fmt::format("/NbList [{}]", fmt::join(row.integers, " "));
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int stream = pdf.add_stream("", kGrey);
    const int page = pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                                         "{} {} >>",
                                         pages, stream, entries, list));
    const int info = pdf.add(fmt::format("<< /Title (T) {} {} >>", entries, list));
    pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
    pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
    const std::string original = pdf.build(catalog, fmt::format("/Info {} 0 R", info));
    write_file(document, original);
    const auto before = folder / "before.pdf";
    write_file(before, original);
    stamp_and_save(document, {.stamps = {stamp_spec("HX000001")}, .num_begin = "HX000001"});

    EXPECT_EQ(page_text(document, 1, 1), "HX000001");
    // Both objects were written anew in the update, each integer as it was read.
    const std::string update = read_file(document).substr(original.size());
    for (const int number : {page, info}) {
      const std::size_t object = update.find(fmt::format("\n{} 0 obj", number));
      ASSERT_NE(object, std::string::npos) << "object " << number << " not rewritten";
      const std::string body = update.substr(object, update.find("endobj", object) - object);
      for (const std::string& integer : row.integers)
        EXPECT_EQ(occurrences_as_number(body, integer), 2u) << integer << " in " << body;
    }
    if (row.fit_64_bits) {
      EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;
      for (const int number : {page, info}) {
        const std::string shown =
            run_command(fmt::format("qpdf --show-object={} {}", number, quoted(document))).output;
        for (const std::string& integer : row.integers)
          EXPECT_NE(shown.find(" " + integer + " "), std::string::npos) << integer << " in " << shown;
        EXPECT_NE(shown.find("/NbList [ " + fmt::format("{}", fmt::join(row.integers, " ")) + " ]"),
                  std::string::npos)
            << shown;
      }
    } else {
      // qpdf gives up on the same objects, for the same integers, as in the original.
      const auto overflow_warnings = [](const std::filesystem::path& path) {
        std::vector<std::string> warnings;
        std::istringstream lines(qpdf_check(path).output);
        for (std::string line; std::getline(lines, line);) {
          if (line.find("converting") == std::string::npos) continue;
          warnings.push_back(line.substr(line.find("object ")));
        }
        return warnings;
      };
      const auto found = overflow_warnings(document);
      EXPECT_FALSE(found.empty());
      EXPECT_EQ(found, overflow_warnings(before));
    }
  }
}

// A document whose cross-reference table also lists the object `number`, free: new
// objects would be numbered past it, where readers no longer look.
TEST(StampCrafted, ObjectNumbersPastWhatReadersTakeAreRefused) {
  for (const char* number : {"8388608", "4294967296", "9007199254740993", "18446744073709551615"}) {
    SCOPED_TRACE(number);
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    std::string bytes = crafted_pdf({.contents = {kGrey}});
    const std::string row = std::string(number) + " 1\n0000000000 00000 f \n";
    const std::size_t trailer = bytes.find("trailer\n");
    bytes.insert(trailer, row);
    write_file(document, bytes);
    const auto stamped = stamp(document, {.stamps = {stamp_spec("HX000001")}});
    ASSERT_FALSE(stamped.ok());
    EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Unimplemented);
    EXPECT_EQ(protocol_error(stamped).notes().at("feature"), "object numbers above 8388607");
    EXPECT_EQ(read_file(document), bytes);
  }
}

// The same through a cross-reference stream: an update whose stream lists itself and,
// free, the object `number`.
TEST(StampCrafted, ObjectNumbersPastWhatReadersTakeAreRefusedInCrossReferenceStreams) {
  for (const char* number : {"8388608", "9007199254740993", "18446744073709551615"}) {
    SCOPED_TRACE(number);
    const ScratchFolder folder;
    const auto document = folder / "document.pdf";
    std::string bytes = crafted_pdf({.contents = {kGrey}});
    const std::size_t previous = std::stoul(bytes.substr(bytes.rfind("startxref\n") + 10));
    const std::size_t stream_object = bytes.size();
    // Rows of /W [1 4 1]: the stream itself at its offset, then a free row.
    std::string rows = {'\1'};
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((stream_object >> shift) & 0xFF);
    rows += std::string(1, '\0') + std::string(6, '\0');
    bytes += fmt::format(
        "9 0 obj\n<< /Type /XRef /W [1 4 1] /Index [9 1 {} 1] /Size 10 /Root 1 0 R /Prev {} /Length {} >>\n"
        "stream\n{}\nendstream\nendobj\nstartxref\n{}\n%%EOF\n",
        number, previous, rows.size(), rows, stream_object);
    write_file(document, bytes);
    const auto stamped = stamp(document, {.stamps = {stamp_spec("HX000001")}});
    ASSERT_FALSE(stamped.ok());
    EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Unimplemented) << protocol_error(stamped).DebugString();
    EXPECT_EQ(protocol_error(stamped).notes().at("feature"), "object numbers above 8388607");
    EXPECT_EQ(read_file(document), bytes);
  }
}

}  // namespace
}  // namespace pagemill::server::testing
