/*
 * Tests the file-opening helpers and the small I/O utilities: sibling names from a name source,
 * the alphabet of random names, extensions and document formats, exact-count copying, opening with
 * a read-only fallback, File open modes, and reverse_find. TempFolder gives each test process its
 * own folder under the system temp directory and removes it with all its contents on destruction.
 * CountingFile counts the reads made of it, so the tests can check how many blocks reverse_find
 * reads.
 */
#include "pdfkiln/src/io/extensions.h"
#include "pdfkiln/src/io/file_opening.h"
#include "pdfkiln/src/io/random_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "pdfkiln/src/io/reversereader.h"
#include "pdfkiln/tests/test_doubles.h"

namespace pdfkiln {
namespace {

namespace fs = std::filesystem;
using testing::CountingFile;

class FixedNames final : public RandomNameSource {
 public:
  // Always returns n x's, so sibling names can be predicted exactly.
  std::string characters(std::size_t n) override { return std::string(n, 'x'); }
};

class TempFolder {
 public:
  // The process id keeps test processes that run at the same time out of each other's folders.
  TempFolder() : path_(fs::temp_directory_path() / ("pdfkiln-io-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  fs::path file(const std::string& name, const std::string& contents) const {
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path_ / name, std::ios::binary) << contents;
    return path_ / name;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SiblingPath, KeepsFolderStemAndExtension) {
  FixedNames names;
  // The ten characters go between the stem and the last extension, so the stem a.b is kept as a
  // whole.
  EXPECT_EQ(sibling_path("/docs/a.b.pdf", names), fs::path("/docs/a.b-xxxxxxxxxx.pdf"));
  EXPECT_EQ(sibling_path("/docs/report", names), fs::path("/docs/report-xxxxxxxxxx"));
  EXPECT_EQ(sibling_path("report.pdf", names), fs::path("report-xxxxxxxxxx.pdf"));
}

TEST(RandomNameSource, DrawsLowerCaseLettersAndDigits) {
  const auto names = random_name_source();
  // A thousand draws give any character outside the alphabet plenty of chances to appear.
  const std::string drawn = names->characters(1000);
  ASSERT_EQ(drawn.size(), 1000u);
  for (const char c : drawn) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
}

TEST(Extensions, LowerCased) {
  EXPECT_EQ(lowercase_extension("/scans/Scan.TIFF"), "tiff");
  EXPECT_EQ(lowercase_extension("/scans/Scan"), "");
  EXPECT_EQ(lowercase_extension("/scans/a.tar.GZ"), "gz");
  EXPECT_EQ(lowercase_extension("/scans/x.\xC3\x89"), "\xC3\xA9");
}

TEST(Extensions, DocumentFormatByNameInAnyAsciiCase) {
  using support::DocumentFormat;
  // Only pdf, jpe, jpeg, tif and tiff are recognised, and only as the last extension of the file
  // name. Under std::filesystem, a name that is just .pdf is a stem with no extension.
  const std::vector<std::pair<const char*, std::optional<DocumentFormat>>> cases = {
      {"/d/a.pdf", DocumentFormat::Pdf},   {"/d/a.PdF", DocumentFormat::Pdf},    {"/d/a.JPE", DocumentFormat::Jpeg},
      {"/d/a.Jpeg", DocumentFormat::Jpeg}, {"/d/a.tif", DocumentFormat::Tiff},   {"/d/a.TIFF", DocumentFormat::Tiff},
      {"/d/a.png", std::nullopt},          {"/d/pdf", std::nullopt},             {"/d.pdf/a", std::nullopt},
      {"/d/a.pdf.gz", std::nullopt},       {"/d/.pdf", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(document_format(path), format) << path;
}

TEST(CopyFileContents, CopiesExactlyTheCountAsked) {
  const std::string text = "0123456789";
  SliceReader reader(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  MemoryFile out;
  // The reader holds ten bytes: 4 are copied here, and a count of 0 succeeds while copying
  // nothing.
  ASSERT_TRUE(copy_file_contents(reader, out, 4).ok());
  EXPECT_EQ(out.bytes().size(), 4u);
  ASSERT_TRUE(copy_file_contents(reader, out, 0).ok());
  const auto short_copy = copy_file_contents(reader, out, 100);
  ASSERT_FALSE(short_copy.ok());
  EXPECT_EQ(short_copy.error().kind, support::IoKind::UnexpectedEof);
  // The failed copy of 100 still wrote the 6 bytes that remained, which brings the total to 10.
  EXPECT_EQ(out.bytes().size(), 10u);
}

TEST(OpenFileFallbackReadOnly, FallsBackForReadOnlyFilesAndReportsMissingOnes) {
  TempFolder folder;
  const fs::path path = folder.file("locked.pdf", "%PDF-1.4");
  fs::permissions(path, fs::perms::owner_read);
  // Root can open the owner-read-only file for writing, so the given mode succeeds and no fallback
  // is needed.
  const bool root = ::geteuid() == 0;  // permissions do not bind root
  auto opened = open_file_fallback_read_only(OpenMode::ReadWrite, path);
  ASSERT_TRUE(opened.ok());
  // with_given_mode is false when the read-write open failed and read-only was used instead.
  EXPECT_EQ(opened.value().with_given_mode, root);

  const auto missing = open_file_fallback_read_only(OpenMode::ReadWrite, folder.path() / "none.pdf");
  ASSERT_FALSE(missing.ok());
  // A missing file is reported as NotFound; it does not lead to a read-only retry.
  EXPECT_EQ(missing.error().kind, support::IoKind::NotFound);
}

TEST(File, WritingAFileOpenedForReadingIsPermissionDenied) {
  TempFolder folder;
  const fs::path path = folder.file("doc.pdf", "%PDF-1.4");
  auto file = File::open(path, OpenMode::ReadOnly).value();
  const std::uint8_t byte = 'x';
  const auto written = file->write(std::span(&byte, 1));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, support::IoKind::PermissionDenied);
  // The message carries the operating system's error text and number.
  EXPECT_EQ(written.error().message, "Permission denied (os error 13)");
}

// A read-only pipe is what the fallback of a read-write open reaches; opening it for
// reading alone waits for a writer unless the open does not wait.
TEST(File, OnlyARegularFileOpensAndAnythingElseIsRefusedWithoutWaiting) {
  TempFolder folder;
  const fs::path pipe = folder.path() / "pipe.pdf";
  // Mode 0444 makes the pipe read-only, so a read-write open falls back to reading alone.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0444), 0);
  fs::create_directory(folder.path() / "folder.pdf");
  for (const fs::path& path : {pipe, folder.path() / "folder.pdf", fs::path("/dev/zero")}) {
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      SCOPED_TRACE(path.string());
      const auto opened = open_file_fallback_read_only(mode, path);
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().kind, support::IoKind::Other);
      // The message is the same for a pipe, a folder and a device, in both modes.
      EXPECT_EQ(opened.error().message, path.string() + " is not a regular file (a named pipe, a device, a socket "
                                                        "or a folder), which is neither read nor written");
    }
  }
  const fs::path regular = folder.file("doc.pdf", "%PDF-1.4");
  auto file = File::open(regular, OpenMode::ReadOnly);
  ASSERT_TRUE(file.ok());
  // The descriptor of a regular file must not keep the non-blocking flag used to open it without
  // waiting.
  EXPECT_EQ(::fcntl(file.value()->descriptor(), F_GETFL) & O_NONBLOCK, 0) << "reads of the file may wait again";
}

TEST(File, CreateNewRefusesAnExistingFile) {
  TempFolder folder;
  const fs::path path = folder.file("doc.pdf", "x");
  EXPECT_FALSE(File::open(path, OpenMode::CreateNew).ok());
  auto created = File::open(folder.path() / "new.pdf", OpenMode::CreateNew);
  ASSERT_TRUE(created.ok());
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
  ASSERT_TRUE(created.value()->write_all(bytes).ok());
  // Truncating the three written bytes to 1 shows in seek_end, which returns the new length.
  ASSERT_TRUE(created.value()->set_len(1).ok());
  EXPECT_EQ(created.value()->seek_end().value(), 1u);
}

TEST(ReverseFind, FindsTheLastOccurrence) {
  struct Case {
    std::string file;
    std::string needle;
    std::optional<std::uint64_t> found;
  };
  const std::string block(16384, '.');
  // In the block cases, the last 16384-byte block of a 16386-byte file starts at 2, so MARK at 0
  // crosses its start. In the 16387-byte file it starts at 3, and MARK at 2 crosses it.
  const std::vector<Case> cases = {
      {"abc startxref def startxref ghi", "startxref", 18},
      {"needle", "needle", 0},
      {"", "x", std::nullopt},
      {"abcdef", "xyz", std::nullopt},
      {"aab", "ab", 1},
      {"abab", "abab", 0},
      // A partial match at the end, a full one further towards the start.
      {"xxabcabcab", "abcab", 5},
      {"aaaab", "aab", 2},
      // The occurrence straddles the boundary of the last 16 KiB block.
      {"MARK" + block.substr(2), "MARK", 0},
      {"ab" + std::string("MARK") + block.substr(4) + "z", "MARK", 2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.needle + " in " + row.file.substr(0, 20));
    CountingFile file(row.file);
    const auto found = reverse_find(file, std::span(reinterpret_cast<const std::uint8_t*>(row.needle.data()),
                                                    row.needle.size()));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), row.found);
  }
}

TEST(ReverseFind, ReadsOneBlockWhenTheNeedleIsNearTheEnd) {
  const std::string tail = "startxref\n1234\n%%EOF\n";
  CountingFile near(std::string(100000, ' ') + tail);
  const std::string needle = "startxref";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(needle.data()), needle.size());
  // The needle starts 21 bytes before the end of a 100021-byte file, inside the last block, so one
  // read is enough.
  EXPECT_EQ(reverse_find(near, bytes).value(), 100000u);
  EXPECT_EQ(*near.reads, 1);

  CountingFile far(tail + std::string(100000, ' '));
  EXPECT_EQ(reverse_find(far, bytes).value(), 0u);
  EXPECT_EQ(*far.reads, 7);  // 100021 bytes in blocks of 16384
}

TEST(ReverseFind, AnEndFindsOnlyWhatEndsBeforeIt) {
  CountingFile file("%%EOF one %%EOF two %%EOF");
  const std::string needle = "%%EOF";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(needle.data()), needle.size());
  // Occurrences start at 0, 10 and 20, and each is 5 bytes long. An end of 25 allows the one at
  // 20, while 24 cuts it off and gives 10.
  EXPECT_EQ(reverse_find(file, bytes, 25).value(), 20u);
  EXPECT_EQ(reverse_find(file, bytes, 24).value(), 10u);
  // An occurrence that ends exactly at the end still counts: 10 + 5 = 15.
  EXPECT_EQ(reverse_find(file, bytes, 15).value(), 10u);
  // The first occurrence ends at 5, after 4, so nothing is found.
  EXPECT_EQ(reverse_find(file, bytes, 4).value(), std::nullopt);
  // An end past the file's 25 bytes behaves like the end of the file.
  EXPECT_EQ(reverse_find(file, bytes, 1000).value(), 20u);
}

}  // namespace
}  // namespace pdfkiln
