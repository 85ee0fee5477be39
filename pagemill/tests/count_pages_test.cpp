/*
 * Tests count_pages on files written into a per-process temporary folder, where PDFs are counted
 * from their page tree and /Count, and image files go to a frame-counting callback. The fixture
 * fakes that callback: it answers five frames without reading anything and remembers the file name
 * it was asked about. Its count helper turns every reply into one string, either the page count or
 * the error code's name followed by the sorted keys of its notes. That lets one table of expected
 * strings cover success and failure alike.
 */
#include "pagemill/src/server/count_pages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "pagemill/tests/protocol_error.h"
#include "pdf_fixture.h"
#include "protocol/src/os_string.h"

namespace pagemill::server {
namespace {

namespace fs = std::filesystem;

class CountPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes apart, and removing the folder first clears
    // whatever a killed earlier run left there.
    dir_ = fs::temp_directory_path() / ("count-pages-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string count(const fs::path& path) {
    numbrell::CountPagesRequest request;
    request.set_allocated_file_path(protocol::os_string_box_from_path(path).release());
    // Every image the server counts goes through this callback, so an empty frames_asked_
    // afterwards proves that no file was treated as an image.
    const auto counted = count_pages(request, [this](const fs::path& image) -> support::Result<magick::ImagePages> {
      frames_asked_ = image.filename().string();
      return magick::ImagePages{5};
    });
    if (counted.ok()) return std::to_string(counted.value().page_count());
    const numbrell::Error error = protocol_error(counted);
    // Notes are copied into a std::map so their keys come out sorted whatever order the protobuf
    // map yields, and only the keys are kept: a Corrupt error carrying a "message" note reads
    // "Corrupt message", independent of the message's wording.
    std::string out = numbrell::ErrorCode_Name(error.error_code());
    const std::map<std::string, std::string> notes(error.notes().begin(), error.notes().end());
    for (const auto& [key, value] : notes) out += " " + key;
    return out;
  }

  fs::path dir_;
  std::string frames_asked_;
};

TEST_F(CountPages, ByExtensionAndThePagesThePageTreeHolds) {
  test_support::write_file(dir_ / "three.pdf", pagemill::testing::pdf_with_pages(3, "3"));
  test_support::write_file(dir_ / "THREE.PDF", pagemill::testing::pdf_with_pages(3, "3"));
  test_support::write_file(dir_ / "claims12.pdf", pagemill::testing::pdf_with_pages(1, "12"));
  test_support::write_file(dir_ / "claims2.pdf", pagemill::testing::pdf_with_pages(3, "2"));
  // 9999999999 is larger than any 32-bit count; wrapped modulo 2^32 it would read as 1410065407,
  // so it must be refused as corrupt instead.
  test_support::write_file(dir_ / "wraps.pdf", pagemill::testing::pdf_with_pages(1, "9999999999"));
  test_support::write_file(dir_ / "fraction.pdf", pagemill::testing::pdf_with_pages(3, "3.9"));
  test_support::write_file(dir_ / "negative.pdf", pagemill::testing::pdf_with_pages(1, "-2"));
  test_support::write_file(dir_ / "nocount.pdf", pagemill::testing::pdf_with_pages(1, ""));
  test_support::write_file(dir_ / "notes.txt", "three");
  // qpdf rewrites three.pdf with object streams, so its cross-reference data becomes a stream, and
  // the count must still come out as 3.
  ASSERT_TRUE(pagemill::testing::qpdf("--empty --pages " + (dir_ / "three.pdf").string() + " -- --object-streams=generate " +
                            (dir_ / "xrefstream.pdf").string()));
  // qpdf's --encrypt takes the user password, the owner password and the key length, here 256
  // bits.
  ASSERT_TRUE(pagemill::testing::qpdf("--encrypt u o 256 -- " + (dir_ / "three.pdf").string() + " " +
                            (dir_ / "encrypted.pdf").string()));

  const std::map<std::string, std::string> expected = {
      {"three.pdf", "3"},
      {"THREE.PDF", "3"},
      {"xrefstream.pdf", "3"},
      // Readers show the pages a /Count names, not those the tree holds: a document
      // whose count disagrees with its tree, or cannot be a count, cannot be numbered as
      // readers show it, and a count is never answered wrapped.
      {"claims12.pdf", "Corrupt message"},
      {"claims2.pdf", "Corrupt message"},
      {"wraps.pdf", "Corrupt message"},
      {"fraction.pdf", "Corrupt message"},
      {"negative.pdf", "Corrupt message"},
      {"nocount.pdf", "Corrupt message"},
      {"encrypted.pdf", "Encrypted"},
      {"missing.pdf", "NotFound message"},
      {"notes.txt", "UnknownFileFormat"},
      {"", "UnknownFileFormat"},
  };
  for (const auto& [name, answer] : expected) {
    SCOPED_TRACE(name);
    // missing.pdf is never written, hence NotFound; the empty name maps to an empty path instead
    // of the folder itself, and having no extension it is an UnknownFileFormat.
    EXPECT_EQ(count(name.empty() ? fs::path() : dir_ / name), answer);
  }
  EXPECT_TRUE(frames_asked_.empty());
}

TEST_F(CountPages, AFileWithoutCrossReferenceDataIsCorruptWithAText) {
  // The file holds a trailer and one object but no cross-reference table, and the note's message
  // must match exactly, carriage return included.
  test_support::write_file(dir_ / "damaged.pdf", "trailer<</Encrypt 6 0 R>>\n6 0 obj<</Filter/Standard>>");
  numbrell::CountPagesRequest request;
  request.set_allocated_file_path(protocol::os_string_box_from_path(dir_ / "damaged.pdf").release());
  const auto counted = count_pages(request, [](const fs::path&) -> support::Result<magick::ImagePages> { return magick::ImagePages{1}; });
  ASSERT_FALSE(counted.ok());
  EXPECT_EQ(protocol_error(counted).error_code(), numbrell::Corrupt);
  EXPECT_EQ(protocol_error(counted).notes().at("message"), "invalid data\r\n");
}

TEST_F(CountPages, ImagesAreCountedByTheirFrames) {
  // An upper-case extension still reaches the frame callback, which receives the name exactly as
  // given.
  EXPECT_EQ(count(dir_ / "scan.TIFF"), "5");
  EXPECT_EQ(frames_asked_, "scan.TIFF");
}

}  // namespace
}  // namespace pagemill::server
