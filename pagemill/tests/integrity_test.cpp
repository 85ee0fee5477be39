// Crafted files that parse but lie, served through the dispatch as the desktop
// application sends its requests: each case checks every answer and the bytes that
// are left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pagemill/src/server/dispatch.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/stamp_requests.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "protocol/src/os_string.h"
#include "test_support/stamp_fixture.h"
#include "test_support/stamp_tools.h"

namespace pagemill::server {
namespace {

namespace fs = std::filesystem;
using protocol::os_string_box_from_path;
using protocol::path_from_os_string;
using testing::PdfBuilder;

// A catalog over the given page tree bodies; object 2 is the tree's root, the page
// bodies may name "{content}" for a content stream of their own.
std::string tree_pdf(const std::vector<std::string>& nodes, const std::string& trailer_entries = "") {
  // pdf.add numbers objects in call order starting at 1, so the catalog is 1 and the first node is
  // 2, matching the /Pages 2 0 R it names.
  PdfBuilder pdf;
  const int catalog = pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  for (const std::string& node : nodes) pdf.add(node);
  return pdf.build(catalog, trailer_entries);
}

// The page names 2 0 R as its parent, so it fits any tree whose root is object 2.
const char* const kLetterPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";

// Forty levels whose Kids name the next level twice: 2^40 visits of one page.
std::string doubling_tree_pdf() {
  std::vector<std::string> nodes;
  // Node n (2 to 41) lists node n+1 twice with Count 2^(42−n): node 2 claims 2^40 pages, and node
  // 41 claims 2 and lists object 42, the page added last; a walk that followed every reference
  // would reach the page 2^40 times.
  for (int node = 2; node < 42; ++node)
    nodes.push_back(fmt::format("<< /Type /Pages /Kids [{0} 0 R {0} 0 R] /Count {1} >>", node + 1, 1ull << (42 - node)));
  nodes.push_back(kLetterPage);
  return tree_pdf(nodes);
}

// Objects come out as catalog 1, pages 2, info 3, page 4, matching the fixed Kids [4 0 R]; the
// trailer names the info object.
std::string info_pdf(const std::string& info) {
  PdfBuilder pdf;
  const int catalog = pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  const int info_object = pdf.add(info);
  pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  return pdf.build(catalog, fmt::format("/Info {} 0 R", info_object));
}

std::string two_page_pdf() { return testing::build_pdf({.pages = testing::letter_pages(2)}); }

// One step of a case: a request and the answer it must get.
struct RequestStep {
  // Builds the request inside the scratch folder so file names resolve there; an empty uri marks a
  // step that only acts on disk and is not dispatched.
  std::function<numbrell::RequestWrapper(const magick::testing::ImageScratch&)> request;
  std::string reply;            // as describe() gives it
  std::string message_part{};   // a text the error's "message" note must hold
};

numbrell::RequestWrapper wrap(const std::string& uri) {
  numbrell::RequestWrapper request;
  request.set_uri(uri);
  return request;
}

RequestStep stamp_step(const std::string& file, testing::RequestSpec spec, std::string reply,
                       std::string message_part = "") {
  // Arguments are captured by value because the lambda runs later, when run() reaches the step.
  return {[=](const magick::testing::ImageScratch& scratch) {
            numbrell::RequestWrapper request = wrap("/nbl/stamp");
            *request.mutable_stamp() = testing::stamp_request(scratch.file(file), spec);
            return request;
          },
          std::move(reply), std::move(message_part)};
}

RequestStep stamp_image_step(const std::string& file, std::string reply) {
  return {[=](const magick::testing::ImageScratch& scratch) {
            numbrell::RequestWrapper request = wrap("/nbl/stamp");
            *request.mutable_stamp() = magick::testing::stamp_request(scratch.file(file), {{"B1"}});
            return request;
          },
          std::move(reply)};
}

RequestStep save_step(const std::string& target, std::string reply, std::string message_part = "") {
  return {[=](const magick::testing::ImageScratch& scratch) {
            numbrell::RequestWrapper request = wrap("/nbl/save");
            // An empty target leaves file_path unset; the cases use this for a save over the
            // stamped file itself.
            if (!target.empty())
              request.mutable_save()->set_allocated_file_path(os_string_box_from_path(scratch.file(target)).release());
            return request;
          },
          std::move(reply), std::move(message_part)};
}

RequestStep undo_step(const std::string& file, std::string reply, std::string message_part = "") {
  return {[=](const magick::testing::ImageScratch& scratch) {
            numbrell::RequestWrapper request = wrap("/nbl/undo");
            request.mutable_undo()->set_allocated_file_path(os_string_box_from_path(scratch.file(file)).release());
            return request;
          },
          std::move(reply), std::move(message_part)};
}

RequestStep count_step(const std::string& file, std::string reply, std::string message_part = "") {
  return {[=](const magick::testing::ImageScratch& scratch) {
            numbrell::RequestWrapper request = wrap("/nbl/countpages");
            request.mutable_count_pages()->set_allocated_file_path(
                os_string_box_from_path(scratch.file(file)).release());
            return request;
          },
          std::move(reply), std::move(message_part)};
}

// Not a request: someone else puts a file where the case says. Answered "written".
RequestStep someone_writes(const std::string& file, const std::string& bytes) {
  // Writes the file first, then returns an empty-uri request, so run() counts the step without
  // dispatching it.
  return {[=](const magick::testing::ImageScratch& scratch) {
            test_support::write_file(scratch.file(file), bytes);
            return wrap("");
          },
          "written"};
}

// Reduces a reply to the short text steps compare: the error code's name,
// page_count/page_stamped_count/page_renamed_count for a stamp, or the undo's new path.
std::string describe(const numbrell::ResponseWrapper& reply, const magick::testing::ImageScratch& scratch) {
  switch (reply.response_case()) {
    case numbrell::ResponseWrapper::kError:
      return "error " + numbrell::ErrorCode_Name(reply.error().error_code());
    case numbrell::ResponseWrapper::kStamp:
      return fmt::format("stamp {}/{}/{}", reply.stamp().page_count(), reply.stamp().page_stamped_count(),
                         reply.stamp().page_renamed_count());
    case numbrell::ResponseWrapper::kSave:
      return "save";
    case numbrell::ResponseWrapper::kUndo:
      if (!reply.undo().has_new_file_path()) return "undo";
      // scratch.file("") is the folder itself, so the new path reads as a bare name such as
      // back\slash.pdf.
      return "undo to " + fs::relative(path_from_os_string(reply.undo().new_file_path()), scratch.file("")).string();
    case numbrell::ResponseWrapper::kCountPages:
      return "count " + std::to_string(reply.count_pages().page_count());
    default:
      return "other";
  }
}

// What a file must hold after the case: the bytes it started with, another file's
// first bytes followed by an update, or given bytes.
struct Expect {
  enum class Kind { Original, Grown, Bytes } kind;
  std::string from{};  // Original, Grown: the file whose starting bytes count
  std::string bytes{};
};
// Original wants the bytes `from` started with, unchanged.
Expect original(std::string from) { return {Expect::Kind::Original, std::move(from)}; }
// Grown wants the bytes `from` started with, followed by more.
Expect grown(std::string from) { return {Expect::Kind::Grown, std::move(from)}; }
Expect holds(std::string bytes) { return {Expect::Kind::Bytes, "", std::move(bytes)}; }

struct IntegrityCase {
  std::string name;
  std::map<std::string, std::string> files;  // written before the first step
  std::vector<RequestStep> steps;
  // Only files named here are checked; the others may change freely.
  std::map<std::string, Expect> after;
  // Run on the files before undo takes the stamps back, when set.
  std::function<void(const magick::testing::ImageScratch&)> check{};
};

// One page with the given entries, its stamp read back with pdftotext: the word must lie
// on the page as a reader shows it, upright, centred and one distance above its bottom
// edge (the crop box's when there is one). pdftotext gives a page turned by a quarter
// its unturned measures, and the words as shown.
IntegrityCase placed(std::string name, const std::string& page_entries, bool cropped, bool quarter_turned = false) {
  // Each case runs in a fresh scratch folder, so one file name serves every placed case.
  const std::string file = "placed.pdf";
  return {
      std::move(name),
      {{file, testing::build_pdf({.pages = {{.media_box = "", .extra = page_entries}}})}},
      {stamp_step(file, {.stamps = {testing::stamp_spec("ABC0000001", numbrell::BottomCenter, 12, 36)}}, "stamp 1/1/0"),
       save_step("", "save")},
      {{file, grown(file)}},
      [=](const magick::testing::ImageScratch& scratch) {
        const auto pages = testing::words_by_page(scratch.file(file), cropped);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].words.size(), 1u);
        const testing::Word& word = pages[0].words[0];
        EXPECT_EQ(word.text, "ABC0000001");
        // A word written sideways would be taller than wide; three to one is a loose bound for ten
        // upright characters.
        EXPECT_GT(word.x_max - word.x_min, 3 * (word.y_max - word.y_min)) << "upright";
        const double width = quarter_turned ? pages[0].height : pages[0].width;
        const double height = quarter_turned ? pages[0].width : pages[0].height;
        EXPECT_NEAR(word.centre_x(), width / 2, 1);
        // pdftotext measures y down from the top, so y_max near height − 36 puts the word's lower
        // edge 36 above the bottom edge, within 4 points.
        EXPECT_NEAR(word.y_max, height - 36, 4);
      }};
}

const std::string kElse = "someone else's file";

std::vector<IntegrityCase> cases() {
  const testing::RequestSpec three_stamps{.stamps = {testing::stamp_spec("B1"), testing::stamp_spec("B2"),
                                                     testing::stamp_spec("B3")},
                                          .num_begin = "B1",
                                          .num_end = "B3"};
  // Bates texts made of the same words as a revision's end, so undo must find its own marker and
  // not these.
  const testing::RequestSpec words{.stamps = {testing::stamp_spec("B %%EOF startxref")},
                                   .num_begin = "%%EOF",
                                   .num_end = "startxref 0 %%EOF"};
  const char* const not_a_tree = "the page tree is not a tree";
  // A tree that is no tree (a page listed twice, a node with two parents, or 2^40 pages claimed
  // through shared nodes) gets Corrupt from both stamp and count, a refused stamp leaves nothing
  // to save, and the file keeps its bytes; the placed cases expect Rotate 45 to act as 0, −90 as
  // 270 and 450 as 90.
  return {
      {"one page listed three times in Kids",
       {{"dup.pdf", tree_pdf({"<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 3 >>", kLetterPage})}},
       {stamp_step("dup.pdf", three_stamps, "error Corrupt", not_a_tree), save_step("", "error NoPendingSave"),
        count_step("dup.pdf", "error Corrupt", not_a_tree)},
       {{"dup.pdf", original("dup.pdf")}}},
      {"a node shared by two parents",
       {{"shared.pdf",
         tree_pdf({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                   "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", "<< /Type /Pages /Kids [6 0 R] /Count 1 >>",
                   kLetterPage})}},
       {stamp_step("shared.pdf", three_stamps, "error Corrupt", not_a_tree),
        count_step("shared.pdf", "error Corrupt", not_a_tree)},
       {{"shared.pdf", original("shared.pdf")}}},
      {"shared subtrees standing for 2^40 pages end the walk at once",
       {{"huge.pdf", doubling_tree_pdf()}},
       {stamp_step("huge.pdf", three_stamps, "error Corrupt", not_a_tree),
        count_step("huge.pdf", "error Corrupt", not_a_tree)},
       {{"huge.pdf", original("huge.pdf")}}},
      {"a title and Bates texts holding startxref and %%EOF: undo gives back the same bytes",
       {{"words.pdf", info_pdf("<< /Title (Where startxref points) /Subject (startxref 9\n%%EOF) >>")}},
       {stamp_step("words.pdf", words, "stamp 1/1/0"), save_step("", "save"), undo_step("words.pdf", "undo"),
        undo_step("words.pdf", "error NoUndoHistory")},
       {{"words.pdf", original("words.pdf")}}},
      {"a renaming save onto another existing file is refused and the stamp stays pending",
       {{"a.pdf", two_page_pdf()}, {"b.pdf", kElse}},
       {stamp_step("a.pdf", three_stamps, "stamp 2/2/0"), save_step("b.pdf", "error OtherIoError", "File exists"),
        save_step("", "save"), undo_step("a.pdf", "undo")},
       {{"a.pdf", original("a.pdf")}, {"b.pdf", holds(kElse)}}},
      {"a renaming save onto another name of the document itself saves in place",
       {{"a.pdf", two_page_pdf()}},
       {{[](const magick::testing::ImageScratch& scratch) {
           // A hard link gives the document a second name; saving to it must count as saving in
           // place, so both names show the same grown bytes.
           fs::create_hard_link(scratch.file("a.pdf"), scratch.file("link.pdf"));
           return wrap("");
         },
         "written"},
        stamp_step("a.pdf", three_stamps, "stamp 2/2/0"),
        save_step("link.pdf", "save")},
       {{"a.pdf", grown("a.pdf")}, {"link.pdf", grown("a.pdf")}}},
      placed("a MediaBox written from its top right corner", "/MediaBox [612 792 0 0]", false),
      placed("a MediaBox written from its top left corner", "/MediaBox [0 792 612 0]", false),
      placed("a CropBox written with its corners swapped", "/MediaBox [0 0 612 792] /CropBox [562 742 50 50]", true),
      placed("Rotate 45 counts as 0", "/MediaBox [0 0 612 792] /Rotate 45", false),
      placed("Rotate -90 is 270", "/MediaBox [0 0 612 792] /Rotate -90", false, true),
      placed("Rotate 450 is 90", "/MediaBox [0 0 612 792] /Rotate 450", false, true),
      {"undo of a renamed PDF never replaces a file that took the old name",
       {{"a.pdf", two_page_pdf()}},
       {stamp_step("a.pdf", three_stamps, "stamp 2/2/0"), save_step("c.pdf", "save"), someone_writes("a.pdf", kElse),
        undo_step("c.pdf", "error OtherIoError", "File exists")},
       {{"a.pdf", holds(kElse)}, {"c.pdf", grown("a.pdf")}}},
  };
}

// The file with the cross-reference row of `object` pointing at where `other` starts.
std::string with_row_leading_to(std::string pdf, int object, int other) {
  // + 1 steps past the newline, so other_at is the offset where "N 0 obj" begins.
  const std::size_t other_at = pdf.find(fmt::format("\n{} 0 obj", other)) + 1;
  // rfind takes the last classic table; + 6 steps past "\nxref\n" to its subsection header line.
  const std::size_t table = pdf.rfind("\nxref\n") + 6;
  // Rows start after the header line, so this counts on a single subsection beginning at object 0.
  const std::size_t rows = pdf.find('\n', table) + 1;
  // Each row is 20 bytes and starts with its 10-digit offset, so object 4's row starts 80 bytes
  // in; the new offset is zero-padded to ten digits, so the table keeps its length.
  pdf.replace(rows + 20 * static_cast<std::size_t>(object), 10, fmt::format("{:010}", other_at));
  return pdf;
}

// A page whose content stream holds `content`: bytes of ours where no save of ours
// wrote them.
std::string content_pdf(const std::string& content) {
  // Objects: catalog 1, pages 2, content stream 3, and page 4, which names the stream.
  PdfBuilder pdf;
  const int catalog = pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  pdf.add_stream("", content);
  pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
  return pdf.build(catalog);
}

// A document that carries, as an uncompressed attachment, a PDF stamped and saved by us.
std::string stamped_attachment_pdf() {
  // The inner file is stamped and saved in a folder of its own, so it carries our marker and
  // records; only its bytes are embedded.
  const test_support::ScratchFolder folder;
  const fs::path inner = folder / "inner.pdf";
  test_support::write_file(inner, two_page_pdf());
  testing::stamp_and_save(inner, {.stamps = {testing::stamp_spec("IN-1"), testing::stamp_spec("IN-2")}});
  // Objects: catalog 1, pages 2, page 3, the embedded stream 4, and its file spec 5, which the
  // catalog's EmbeddedFiles names point at.
  PdfBuilder pdf;
  const int catalog = pdf.add(
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(inner.pdf) 5 0 R] >> >> >>");
  pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.add_stream("/Type /EmbeddedFile", test_support::read_file(inner));
  pdf.add("<< /Type /Filespec /F (inner.pdf) /EF << /F 4 0 R >> >>");
  return pdf.build(catalog);
}

// Private data under our product's key, as another program might leave it.
std::string private_data_pdf(const std::string& data) {
  return testing::build_pdf(
      {.pages = testing::letter_pages(1), .catalog_extra = "/PieceInfo << /Numbrell " + data + " >>"});
}

// Not a request: another program rewrites the file in its own way, without our marker.
RequestStep rewritten_by_qpdf(const std::string& file) {
  return {[=](const magick::testing::ImageScratch& scratch) {
            // The file is rewritten in place, so the name the case undoes stays the same.
            EXPECT_EQ(testing::run_command("qpdf --replace-input " + testing::quoted(scratch.file(file))).exit_code, 0);
            return wrap("");
          },
          "written"};
}

// Marker bytes that our save did not write, rows that lead to other objects and private
// data that our stamper did not write: undo and stamp take none of them for ours.
std::vector<IntegrityCase> save_and_undo_cases() {
  const testing::RequestSpec two_stamps{.stamps = {testing::stamp_spec("B1"), testing::stamp_spec("B2")},
                                        .num_begin = "B1",
                                        .num_end = "B2"};
  // The marker's own text, placed in content streams where no save of ours put it.
  const std::string marker(common::UndoMarker::kText);
  const std::string drawn = testing::build_drawn_pdf(2);  // contents 4 and 6, pages 5 and 7
  // Marker bytes inside content, whether behind "startxref ... %%EOF" or at the stream's end, or
  // inside a stamped attachment, give NoUndoHistory before any save, and after our own stamp, save
  // and undo the file is back to its first bytes; xref rows pointing at another object are refused
  // as Corrupt, naming both objects; an odd FileName under our key leads to no rename; a first
  // name with a backslash comes back both from the marker and, after a qpdf rewrite, from the
  // records.
  return {
      {"marker bytes in a content stream behind the words of a revision's end",
       {{"content.pdf", content_pdf("0 g\nstartxref\n9\n%%EOF\n" + marker + "10 10 50 50 re f")}},
       {undo_step("content.pdf", "error NoUndoHistory"), stamp_step("content.pdf", two_stamps, "stamp 1/1/0"),
        save_step("", "save"), undo_step("content.pdf", "undo"), undo_step("content.pdf", "error NoUndoHistory")},
       {{"content.pdf", original("content.pdf")}}},
      {"marker bytes at the end of a content stream",
       {{"tail.pdf", content_pdf("0 g 10 10 50 50 re f" + marker)}},
       {undo_step("tail.pdf", "error NoUndoHistory"), count_step("tail.pdf", "count 1")},
       {{"tail.pdf", original("tail.pdf")}}},
      {"an uncompressed attachment that is a PDF stamped by us",
       {{"outer.pdf", stamped_attachment_pdf()}},
       {undo_step("outer.pdf", "error NoUndoHistory"), count_step("outer.pdf", "count 1"),
        stamp_step("outer.pdf", two_stamps, "stamp 1/1/0"), save_step("", "save"), undo_step("outer.pdf", "undo")},
       {{"outer.pdf", original("outer.pdf")}}},
      {"a row of a content stream leading to another page's content stream",
       {{"row.pdf", with_row_leading_to(drawn, 4, 6)}},
       {stamp_step("row.pdf", two_stamps, "error Corrupt", "row of object 4 0 leads to object 6 0"),
        save_step("", "error NoPendingSave")},
       {{"row.pdf", original("row.pdf")}}},
      {"a row of a page leading to another page",
       {{"page.pdf", with_row_leading_to(drawn, 5, 7)}},
       {stamp_step("page.pdf", two_stamps, "error Corrupt", "row of object 5 0 leads to object 7 0"),
        count_step("page.pdf", "error Corrupt", "row of object 5 0 leads to object 7 0")},
       {{"page.pdf", original("page.pdf")}}},
      {"another program's file name under our key renames nothing",
       {{"x.pdf", private_data_pdf("<< /FileName (junk.pdf) /Private (theirs) >>")}},
       {undo_step("x.pdf", "undo")},
       {{"x.pdf", grown("x.pdf")}},
       [](const magick::testing::ImageScratch& scratch) { EXPECT_FALSE(fs::exists(scratch.file("junk.pdf"))); }},
      {"a recorded name without the document's extension renames nothing",
       {{"y.pdf", private_data_pdf("<< /FileName (README) /Fonts [3 0 R] >>")}},
       {undo_step("y.pdf", "undo")},
       {{"y.pdf", grown("y.pdf")}},
       [](const magick::testing::ImageScratch& scratch) { EXPECT_FALSE(fs::exists(scratch.file("README"))); }},
      {"a document first named back\\slash.pdf gets that name back from the marker",
       {{"back\\slash.pdf", two_page_pdf()}},
       {stamp_step("back\\slash.pdf", two_stamps, "stamp 2/2/0"), save_step("b.pdf", "save"),
        undo_step("b.pdf", "undo to back\\slash.pdf")},
       {{"back\\slash.pdf", original("back\\slash.pdf")}},
       [](const magick::testing::ImageScratch& scratch) { EXPECT_FALSE(fs::exists(scratch.file("b.pdf"))); }},
      {"a document first named back\\slash.pdf gets that name back from its records",
       {{"back\\slash.pdf", two_page_pdf()}},
       {stamp_step("back\\slash.pdf", two_stamps, "stamp 2/2/0"), save_step("c.pdf", "save"),
        rewritten_by_qpdf("c.pdf"), undo_step("c.pdf", "undo to back\\slash.pdf")},
       {},
       [](const magick::testing::ImageScratch& scratch) {
         // The first name is restored and the later name is gone.
         EXPECT_TRUE(fs::exists(scratch.file("back\\slash.pdf")));
         EXPECT_FALSE(fs::exists(scratch.file("c.pdf")));
       }},
  };
}

// Runs the image cases on Debian's ImageMagick.
std::vector<IntegrityCase> image_cases() {
  // Both cases start from a 40×30 white TIFF made with convert; an undo that would overwrite a
  // file that took the old name is refused every time it is asked, and a save onto an existing
  // file is refused while the stamp stays pending for a save in place.
  return {
      {"undo of a renamed image never replaces a file that took the old name",
       {},
       {{[](const magick::testing::ImageScratch& scratch) {
           magick::testing::convert({"-size", "40x30", "xc:white", scratch.file("scan.tif").string()});
           return wrap("");
         },
         "written"},
        stamp_image_step("scan.tif", "stamp 1/1/0"),
        save_step("ABC.tif", "save"),
        someone_writes("scan.tif", kElse),
        undo_step("ABC.tif", "error OtherIoError", "File exists"),
        undo_step("ABC.tif", "error OtherIoError", "File exists")},
       {{"scan.tif", holds(kElse)}}},
      {"a renaming image save onto another existing file is refused and the stamp stays pending",
       {{"other.tif", kElse}},
       {{[](const magick::testing::ImageScratch& scratch) {
           magick::testing::convert({"-size", "40x30", "xc:white", scratch.file("scan.tif").string()});
           return wrap("");
         },
         "written"},
        stamp_image_step("scan.tif", "stamp 1/1/0"),
        save_step("other.tif", "error OtherIoError", "File exists"),
        save_step("", "save"),
        undo_step("scan.tif", "undo")},
       {{"other.tif", holds(kElse)}}},
  };
}

void run(const IntegrityCase& c) {
  SCOPED_TRACE(c.name);
  const magick::testing::ImageScratch scratch;
  // Every file of the case is on disk before the first step.
  for (const auto& [name, bytes] : c.files) test_support::write_file(scratch.file(name), bytes);
  // Real handlers, so each step reads and writes the scratch files themselves.
  const Handlers handlers = real_handlers();
  ServerState state;
  state.fonts = magick::testing::ImageScratch::liberation_fonts();
  // The starting bytes by name, compared against by Original and Grown.
  std::map<std::string, std::string> before;
  for (const auto& [name, bytes] : c.files) before[name] = bytes;
  for (const RequestStep& step : c.steps) {
    const numbrell::RequestWrapper request = step.request(scratch);
    // A step that only touches disk is not dispatched and must be labelled "written".
    if (request.uri().empty()) {
      EXPECT_EQ("written", step.reply);
      continue;
    }
    SCOPED_TRACE(request.uri());
    numbrell::ResponseWrapper reply;
    // value() takes for granted that dispatch returns bytes for each of these requests.
    ASSERT_TRUE(reply.ParseFromString(dispatch(state, handlers, request).value()));
    EXPECT_EQ(describe(reply, scratch), step.reply) << reply.DebugString();
    if (!step.message_part.empty()) {
      // The message note only has to contain message_part, not equal it.
      EXPECT_NE(reply.error().notes().at("message").find(step.message_part), std::string::npos)
          << reply.error().DebugString();
    }
  }
  // check runs once all steps are done and before the files are compared.
  if (c.check) c.check(scratch);
  for (const auto& [name, expect] : c.after) {
    const fs::path path = scratch.file(name);
    switch (expect.kind) {
      case Expect::Kind::Original:
        EXPECT_EQ(test_support::read_file(path), before.at(expect.from)) << name;
        break;
      case Expect::Kind::Grown: {
        const std::string now = test_support::read_file(path);
        // Grown means the old bytes stay as a prefix with more after them and qpdf_check exits 0:
        // the save appended an update instead of rewriting the file.
        EXPECT_GT(now.size(), before.at(expect.from).size()) << name;
        EXPECT_EQ(now.substr(0, before.at(expect.from).size()), before.at(expect.from)) << name;
        EXPECT_EQ(testing::qpdf_check(path).exit_code, 0) << name;
        break;
      }
      case Expect::Kind::Bytes:
        EXPECT_EQ(test_support::read_file(path), expect.bytes) << name;
        break;
    }
  }
}

TEST(Integrity, CraftedPdfsAnswerTruthfullyAndLoseNothing) {
  // Each case runs in its own scratch folder with fresh server state.
  for (const IntegrityCase& c : cases()) run(c);
}

TEST(Integrity, MarkersRowsAndRecordsThatAreNotOursAreNotTakenForOurs) {
  for (const IntegrityCase& c : save_and_undo_cases()) run(c);
}

TEST(Integrity, CraftedImageCasesLoseNothing) {
  for (const IntegrityCase& c : image_cases()) run(c);
}

}  // namespace
}  // namespace pagemill::server
