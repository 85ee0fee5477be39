#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pagemill/src/server/dispatch.h"
#include "pagemill/src/server/handlers.h"
#include "test_support/pdf_fixture.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/pdf_builder.h"

// Crafted files served as the desktop program's runs serve them, through the dispatch
// and the real handlers: the count, the stamp, the save (in place or renamed, after a
// refused save), the number on every page, and undo back to the original bytes.
namespace pagemill::server::testing {
namespace {

using protocol::os_string_box_from_path;
using protocol::path_from_os_string;

std::string page_number(int page) { return fmt::format("HX{:06}", page); }

// Catalog, page tree and pages 3 and 4 behind a classic table; then a hybrid update: a
// table whose trailer names a cross-reference stream in /XRefStm. Page 4 lives only in
// the update, which only the stream lists; the stream's /Prev and the trailer's /Prev
// name the same first table, as a real tax form has it. With `loop`, the first table's
// /Prev leads back to the update's table instead.
std::string hybrid_pdf(bool loop) {
  pdfkiln::testing::PdfBuilder pdf("%PDF-1.5\n");
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.object(4, "(not yet a page)");
  // The update's table comes right after the first table, which names it when `loop` is
  // set: its offset is that of the first table's end.
  const std::string first_trailer = "/Size 5 /Root 1 0 R /Prev 0000000000";
  const std::uint64_t first = pdf.classic_section(first_trailer);
  const std::uint64_t page = pdf.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const std::string rows{'\x01', static_cast<char>(page >> 8), static_cast<char>(page & 0xff), '\x00'};
  const std::uint64_t stream =
      pdf.raw(fmt::format("5 0 obj\n<< /Type /XRef /W [1 2 1] /Index [4 1] /Size 6 /Prev {} /Length {} >>\n"
                          "stream\n{}\nendstream\nendobj\n",
                          first, rows.size(), rows));
  const std::uint64_t table = pdf.raw(fmt::format(
      "xref\n5 1\n{:010} 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev {} /XRefStm {} >>\n", stream, first, stream));
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", table));
  std::string text = pdf.text();
  // The first trailer's /Prev: the update's table in a loop, else no link at all.
  const std::size_t prev = text.find(first_trailer) + first_trailer.size() - 16;
  text.replace(prev, 16, loop ? fmt::format("/Prev {:010}", table) : std::string(16, ' '));
  return text;
}

numbrell::RequestWrapper request_for(const std::string& uri) {
  numbrell::RequestWrapper request;
  request.set_uri(uri);
  return request;
}

// The reply in short: "count_pages 3", "stamp 2", "save", "undo", "error NotFound".
std::string reply_of(const std::optional<std::string>& bytes) {
  numbrell::ResponseWrapper reply;
  if (!bytes || !reply.ParseFromString(*bytes)) return "no reply";
  switch (reply.response_case()) {
    case numbrell::ResponseWrapper::kError:
      return "error " + numbrell::ErrorCode_Name(reply.error().error_code());
    case numbrell::ResponseWrapper::kCountPages:
      return "count_pages " + std::to_string(reply.count_pages().page_count());
    case numbrell::ResponseWrapper::kStamp:
      return "stamp " + std::to_string(reply.stamp().page_count());
    case numbrell::ResponseWrapper::kSave:
      return "save";
    case numbrell::ResponseWrapper::kUndo:
      return "undo";
    default:
      return "other";
  }
}

// One connection of the program, with its handlers and its pending save.
class Connection {
 public:
  std::string count(const std::filesystem::path& path) {
    numbrell::RequestWrapper request = request_for("/nbl/countpages");
    request.mutable_count_pages()->set_allocated_file_path(os_string_box_from_path(path).release());
    return serve(std::move(request));
  }
  std::string stamp(const std::filesystem::path& path, int pages) {
    numbrell::RequestWrapper request = request_for("/nbl/stamp");
    *request.mutable_stamp() = stamp_request(path, {});
    for (int page = 1; page <= pages; ++page)
      *request.mutable_stamp()->add_stamp_specs() = stamp_spec(page_number(page));
    return serve(std::move(request));
  }
  std::string save(const std::filesystem::path& target) {
    numbrell::RequestWrapper request = request_for("/nbl/save");
    if (!target.empty()) request.mutable_save()->set_allocated_file_path(os_string_box_from_path(target).release());
    return serve(std::move(request));
  }
  std::string undo(const std::filesystem::path& path) {
    numbrell::RequestWrapper request = request_for("/nbl/undo");
    request.mutable_undo()->set_allocated_file_path(os_string_box_from_path(path).release());
    return serve(std::move(request));
  }

 private:
  std::string serve(numbrell::RequestWrapper request) {
    return reply_of(dispatch(state_, handlers_, std::move(request)));
  }

  const Handlers handlers_ = real_handlers();
  ServerState state_;
};

// The text of each page as pdftotext reads it.
std::vector<std::string> numbers_shown(const std::filesystem::path& pdf, int pages) {
  std::vector<std::string> texts;
  for (int page = 1; page <= pages; ++page) texts.push_back(page_text(pdf, page, page));
  return texts;
}

struct Served {
  const char* name;
  std::function<std::string()> build;
  std::string count_reply;
  int pages;                // pages of the file, one stamp each
  std::string stamp_reply;  // "stamp <pages>" unless refused
  // A save target refused before anything is written (relative to the folder; empty for
  // none), and its reply; the stamp stays pending for the next save.
  std::string refused_target = "";
  std::string refused_reply = "";
  std::string target = "";  // where the saved document goes; empty: in place
};

const Served kServed[] = {
    {"hybrid file whose stream and table lead to the same section", [] { return hybrid_pdf(false); },
     "count_pages 2", 2, "stamp 2"},
    {"sections that lead back to themselves", [] { return hybrid_pdf(true); }, "error Corrupt", 2, "error Corrupt"},
    // Readers show as many pages as /Count says: a count other than the tree's pages, or
    // one that does not fit 32 bits, is refused rather than answered wrapped or stamped
    // on pages no reader shows.
    {"/Count 9,999,999,999 over one page", [] { return pagemill::testing::pdf_with_pages(1, "9999999999"); },
     "error Corrupt", 1, "error Corrupt"},
    {"/Count 2 over three pages", [] { return pagemill::testing::pdf_with_pages(3, "2"); }, "error Corrupt", 3,
     "error Corrupt"},
    {"/Count 12 over one page", [] { return pagemill::testing::pdf_with_pages(1, "12"); }, "error Corrupt", 1,
     "error Corrupt"},
    {"renaming save into a missing folder, then beside the document",
     [] { return build_pdf({.pages = letter_pages(2)}); }, "count_pages 2", 2, "stamp 2", "missing/b.pdf",
     "error NotFound", "b.pdf"},
    {"renaming save into a file taken for a folder, then in place",
     [] { return build_pdf({.pages = letter_pages(2)}); }, "count_pages 2", 2, "stamp 2", "a.pdf/b.pdf",
     "error OtherIoError"},
};

TEST(ServedCrafted, EachAnswerHoldsForTheFileOnDisk) {
  for (const Served& served : kServed) {
    SCOPED_TRACE(served.name);
    const ScratchFolder folder;
    const auto document = folder / "a.pdf";
    const std::string original = served.build();
    write_file(document, original);
    Connection connection;

    EXPECT_EQ(connection.count(document), served.count_reply);
    EXPECT_EQ(connection.stamp(document, served.pages), served.stamp_reply);
    if (!served.stamp_reply.starts_with("stamp")) {
      EXPECT_EQ(read_file(document), original);
      continue;
    }
    if (!served.refused_target.empty()) {
      EXPECT_EQ(connection.save(folder / served.refused_target), served.refused_reply);
      EXPECT_EQ(read_file(document), original);
      EXPECT_FALSE(std::filesystem::exists(folder / served.refused_target));
    }
    const auto saved = served.target.empty() ? document : folder / served.target;
    ASSERT_EQ(connection.save(served.target.empty() ? std::filesystem::path() : saved), "save");
    EXPECT_EQ(read_file(saved).substr(0, original.size()), original);
    EXPECT_NE(qpdf_check(saved).exit_code, 2) << qpdf_check(saved).output;
    EXPECT_EQ(connection.count(saved), served.count_reply);
    const std::vector<std::string> shown = numbers_shown(saved, served.pages);
    for (int page = 1; page <= served.pages; ++page)
      EXPECT_EQ(shown[static_cast<std::size_t>(page - 1)], page_number(page)) << "page " << page;

    EXPECT_EQ(connection.undo(saved), "undo");
    EXPECT_EQ(read_file(document), original);
    if (saved != document) {
      EXPECT_FALSE(std::filesystem::exists(saved));
    }
  }
}

}  // namespace
}  // namespace pagemill::server::testing
