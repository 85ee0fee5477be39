// Classic cross-reference tables whose rows end in one, two or three bytes, as real
// writers write them: such a file is counted, stamped, saved and undone like any other.
#include <gtest/gtest.h>

#include <regex>

#include "pagemill/src/server/count_pages.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"

namespace pagemill::server::testing {
namespace {

// Two stamps numbered ROW-000001 and ROW-000002, one for each page of the two-page document, so
// page_text can tell the pages apart.
const RequestSpec kRowStamps{.stamps = {stamp_spec("ROW-000001"), stamp_spec("ROW-000002")},
                         .num_begin = "ROW-000001",
                         .num_end = "ROW-000002"};

common::HandlerResult<numbrell::CountPagesResponse> count_document(const std::filesystem::path& path) {
  numbrell::CountPagesRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(path);
  return count_pages(request, [](const std::filesystem::path&) -> support::Result<magick::ImagePages> {
    return support::ErrorChain::message("no images in this test");
  });
}

// The table of the last update, from "xref" to "trailer".
std::string last_table(const std::string& bytes) {
  // Starts at the newline before "xref", which the pattern below expects, and stops before
  // "trailer".
  const auto begin = bytes.rfind("\nxref\n");
  return bytes.substr(begin, bytes.find("trailer", begin) - begin);
}

TEST(XrefRows, EveryRowLengthIsCountedStampedSavedAndUndone) {
  // A classic row is 18 bytes before its end: ten digits, a space, five digits, a space and n or
  // f; the end makes it 19, 20 or 21 bytes.
  const std::vector<std::pair<std::string, std::string>> row_ends = {
      {"20 bytes", " \n"}, {"19 bytes, LF", "\n"}, {"19 bytes, CR", "\r"}, {"21 bytes", " \r\n"}};
  for (const auto& [name, row_end] : row_ends) {
    SCOPED_TRACE(name);
    const ScratchFolder folder;
    const auto document = folder / "a.pdf";
    write_file(document, build_pdf({.pages = letter_pages(2), .xref_row_end = row_end}));
    const std::string original = read_file(document);

    const auto counted = count_document(document);
    ASSERT_TRUE(counted.ok()) << protocol_error(counted).DebugString();
    EXPECT_EQ(counted.value().page_count(), 2u);

    auto stamped = stamp(document, kRowStamps);
    ASSERT_TRUE(stamped.ok()) << protocol_error(stamped).DebugString();
    EXPECT_EQ(stamped.value().response.page_stamped_count(), 2u);
    const auto saved = save(stamped.value());
    ASSERT_TRUE(saved.ok()) << protocol_error(saved).DebugString();
    const std::string updated = read_file(document);
    // The save only appends: the original bytes stay as the head of the file.
    EXPECT_EQ(updated.substr(0, original.size()), original);
    // The update writes its rows as the format fixes them, whatever the file used.
    EXPECT_TRUE(std::regex_match(last_table(updated), std::regex("\nxref\n(\\d+ \\d+\n(\\d{10} \\d{5} [nf] \n)*)+")))
        << last_table(updated);
    EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;
    EXPECT_EQ(page_text(document, 1, 1), "ROW-000001");
    EXPECT_EQ(page_text(document, 2, 2), "ROW-000002");

    const auto undone = undo(document);
    ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    // Undo must give back the original byte for byte, whatever row end it used.
    EXPECT_EQ(read_file(document), original);
  }
}

TEST(XrefRows, TableWithRowsOfMixedLengthIsRefusedUntouched) {
  std::string pdf = build_pdf({.pages = letter_pages(1), .xref_row_end = "\n"});
  // The head of the free list ends in two bytes, every later row in one.
  pdf.replace(pdf.find("65535 f\n"), 8, "65535 f \n");
  const ScratchFolder folder;
  const auto document = folder / "mixed.pdf";
  write_file(document, pdf);
  // pdf.find("\nxref\n") + 1 is the offset of the "x", which the message names as the table's
  // offset.
  const std::string refusal =
      "cross-reference table at file offset " + std::to_string(pdf.find("\nxref\n") + 1) + ": the rows of subsection 0 ";

  const auto counted = count_document(document);
  ASSERT_FALSE(counted.ok());
  EXPECT_EQ(protocol_error(counted).error_code(), numbrell::Corrupt);
  EXPECT_NE(protocol_error(counted).notes().at("message").find(refusal), std::string::npos)
      << protocol_error(counted).notes().at("message");

  const auto stamped = stamp(document, kRowStamps);
  ASSERT_FALSE(stamped.ok());
  EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Corrupt);
  EXPECT_NE(protocol_error(stamped).notes().at("message").find(refusal), std::string::npos)
      << protocol_error(stamped).notes().at("message");

  // Undo fails too, and no step has changed a byte of the file.
  EXPECT_FALSE(undo(document).ok());
  EXPECT_EQ(read_file(document), pdf);
}

}  // namespace
}  // namespace pagemill::server::testing
