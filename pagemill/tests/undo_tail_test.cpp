/*
 * Tests the two checks on a file's tail. proven_our_save is expected to hold only when the bytes
 * from a marker to the end are one whole update of ours; cut_off_save must find the marker of an
 * update that stops short, and nothing else. The helpers build small PDFs in strings: saved_file
 * appends the marker and a one-object update to an original, saved_with_object_stream gives that
 * update a cross-reference stream, with_later_update adds a foreign revision, and
 * marker_in_content hides the marker in a content stream. Each helper records the offsets the
 * checks should report, and CountedReads measures how much a check reads.
 */
#include "pagemill/src/common/tail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pagemill/src/common/records.h"

namespace pagemill::common {
namespace {

// A std::string copy of the marker text, so tests can concatenate it, search for it and take its
// size.
const std::string kMarker(UndoMarker::kText);

// An original file, our marker, and behind it an update whose objects hold the given
// text; every offset counts from the "%PDF-" header behind `junk`.
struct SavedFile {
  std::string bytes;
  // marker and update_start include junk.size(), so they index bytes directly; only
  // update_section, like the startxref written into the file, leaves the junk out.
  std::uint64_t marker = 0;
  std::uint64_t update_start = 0;
  std::uint64_t update_section = 0;  // from the header
};

SavedFile saved_file(const std::string& object_text, const std::string& junk = "",
                     const std::string& junk_behind_the_original = "") {
  SavedFile file;
  // The header "%PDF-1.4\n" is nine bytes, so object 1 starts at offset 9, the 0000000009 of the
  // original table; the whole original object part is 45 bytes, so original_section is 45.
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t original_section = pdf.size();
  pdf += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n";
  // Bytes meant to look like a foreign tail go after the original's %%EOF and before the marker.
  pdf += fmt::format("startxref\n{}\n%%EOF\n", original_section) + junk_behind_the_original;
  file.marker = junk.size() + pdf.size();
  pdf += kMarker;
  file.update_start = junk.size() + pdf.size();
  const std::size_t object = pdf.size();
  pdf += "2 0 obj\n" + object_text + "\nendobj\n";
  file.update_section = pdf.size();
  // {:010} pads the object's offset to the ten digits of a classic row; the table lists object 0,
  // then object 2 in a subsection of its own.
  pdf += fmt::format("xref\n0 1\n0000000000 65535 f \n2 1\n{:010} 00000 n \n", object);
  // /Prev leads back to the original table and startxref names this one, so the update is the
  // file's newest revision.
  pdf += fmt::format("trailer\n<< /Size 3 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n", original_section,
                     file.update_section);
  file.bytes = junk + pdf;
  return file;
}

// As saved_file, with an update whose cross-reference stream puts object 2 in the object
// stream `holder` (3 is the update's own object stream).
SavedFile saved_with_object_stream(std::uint8_t holder) {
  SavedFile file = saved_file("(unused)");
  std::string pdf = file.bytes.substr(0, file.update_start);
  const std::size_t stream = pdf.size();
  // The object stream's data is "2 0 ()": the four bytes "2 0 " are its header, hence /First 4,
  // and six bytes in all, hence /Length 6.
  pdf += "3 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length 6 >>\nstream\n2 0 ()\nendstream\nendobj\n";
  file.update_section = pdf.size();
  // One row for /W [1 2 1]: a type byte, field 2 as two big-endian bytes, and a field-3 byte, four
  // bytes in all.
  const auto row = [](std::uint8_t type, std::size_t field2, std::uint8_t field3) {
    return std::string{static_cast<char>(type), static_cast<char>(field2 >> 8), static_cast<char>(field2 & 0xff),
                       static_cast<char>(field3)};
  };
  // Rows for objects 2, 3 and 4 as /Index [2 3] lists them: 2 compressed at index 0 of stream
  // `holder`, 3 at the object stream's offset, and 4, the cross-reference stream itself, at
  // update_section.
  const std::string rows = row(2, holder, 0) + row(1, stream, 0) + row(1, file.update_section, 0);
  // Recovers the original table's offset from saved_file's /Prev; +6 skips "/Prev " and stoul
  // stops at the space after the digits.
  const std::size_t original_section = file.bytes.rfind("/Prev ") + 6;
  pdf += fmt::format("4 0 obj\n<< /Type /XRef /W [1 2 1] /Index [2 3] /Size 5 /Root 1 0 R /Prev {} /Length {} >>\n",
                     std::stoul(file.bytes.substr(original_section)), rows.size());
  pdf += "stream\n" + rows + "\nendstream\nendobj\n";
  pdf += fmt::format("startxref\n{}\n%%EOF\n", file.update_section);
  file.bytes = pdf;
  return file;
}

// Another program's update behind ours, its section leading back to ours.
std::string with_later_update(const SavedFile& file) {
  // Object 3 and a table for it go behind our %%EOF, and that table's /Prev names ours, so ours is
  // no longer the last revision.
  std::string pdf = file.bytes;
  const std::size_t object = pdf.size();
  pdf += "3 0 obj\n(theirs)\nendobj\n";
  const std::size_t section = pdf.size();
  pdf += fmt::format("xref\n3 1\n{:010} 00000 n \ntrailer\n<< /Size 4 /Root 1 0 R /Prev {} >>\n", object,
                     file.update_section);
  pdf += fmt::format("startxref\n{}\n%%EOF\n", section);
  return pdf;
}

// A file never saved by us whose one content stream holds `content` (the marker, and
// whatever surrounds it), found at `marker`.
SavedFile marker_in_content(const std::string& content) {
  SavedFile file;
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t stream = pdf.size();
  pdf += fmt::format("2 0 obj\n<< /Length {} >>\nstream\n", content.size());
  // The marker's offset is the content's start plus where kMarker lies in it; each caller here
  // puts kMarker into content, so find does not return npos.
  file.marker = pdf.size() + content.find(kMarker);
  file.update_start = file.marker + UndoMarker::kSize;
  pdf += content + "\nendstream\nendobj\n";
  const std::size_t section = pdf.size();
  // One table for the whole file and no /Prev: the marker ends no revision and starts none.
  pdf += fmt::format("xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n{:010} 00000 n \n", stream);
  pdf += fmt::format("trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", section);
  file.bytes = pdf;
  return file;
}

pdfkiln::MemoryFile memory_of(const std::string& bytes) {
  return pdfkiln::MemoryFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool proven(const SavedFile& file, const std::string& bytes) {
  pdfkiln::MemoryFile memory = memory_of(bytes);
  const auto ours = proven_our_save(memory, file.marker, file.update_start);
  // A failed read or parse fails the test here instead of passing as an unproven save.
  EXPECT_TRUE(ours.ok());
  return ours.ok() && ours.value();
}

std::optional<std::uint64_t> cut_off(const std::string& bytes) {
  pdfkiln::MemoryFile memory = memory_of(bytes);
  const auto found = cut_off_save(memory);
  EXPECT_TRUE(found.ok());
  // On failure the test has already failed; nullopt only lets the comparison go on.
  return found.ok() ? found.value() : std::nullopt;
}

TEST(UndoTail, OnlyTheFilesStructureProvesOurSave) {
  const SavedFile plain = saved_file("<< /Title (plain) >>");
  // Its strings hold startxref and %%EOF, which must not be taken for the update's end.
  const SavedFile words = saved_file("<< /Title (Where startxref points) /NumBegin (%%EOF) /X (startxref 0 %%EOF) >>");
  const SavedFile behind_junk = saved_file("<< /Title (startxref) >>", "junk before the header\n");
  const SavedFile after_junk = saved_file("<< /Title (plain) >>", "", "potato salad");
  const SavedFile after_long_junk = saved_file("<< /Title (plain) >>", "", std::string(2048, 'j'));
  // 1 << 20 puts 1,048,576 NULs between the original's %%EOF and the marker.
  const SavedFile after_nuls = saved_file("<< /Title (plain) >>", "", std::string(1 << 20, '\0'));
  // Bytes in a content stream that look like a revision's end and our marker.
  const SavedFile in_content = marker_in_content("BT (x) Tj ET\nstartxref\n9\n%%EOF\n" + kMarker + "0 0 m");
  const SavedFile bare_in_content = marker_in_content("q " + kMarker + " Q");
  // Raises our update's /Prev by one, from 45 to 46, so it names a byte just past the original
  // table's start.
  std::string leads_elsewhere = plain.bytes;
  const std::size_t prev = leads_elsewhere.rfind("/Prev ") + 6;
  // The digits run up to the space before ">>".
  const std::size_t digits = leads_elsewhere.find(' ', prev) - prev;
  leads_elsewhere.replace(prev, digits, std::to_string(std::stoul(leads_elsewhere.substr(prev, digits)) + 1));
  struct Case {
    const char* name;
    // The file gives the expected offsets; bytes may differ from file.bytes, as when white space
    // or junk is appended.
    const SavedFile& file;
    std::string bytes;
    bool proven;
  };
  // The cut-off case drops 8 bytes: "\n%%EOF\n" and the last digit of the startxref number.
  const Case cases[] = {
      {"our update", plain, plain.bytes, true},
      {"our update holding startxref and %%EOF in its strings", words, words.bytes, true},
      {"offsets counted from a header behind junk", behind_junk, behind_junk.bytes, true},
      {"white space after %%EOF", plain, plain.bytes + "\r\n \n", true},
      {"junk that the original had behind its %%EOF", after_junk, after_junk.bytes, true},
      {"2 KB of junk that the original had behind its %%EOF", after_long_junk, after_long_junk.bytes, true},
      {"1 MB of NULs that the original had behind its %%EOF", after_nuls, after_nuls.bytes, true},
      {"another program's update behind ours", plain, with_later_update(plain), false},
      {"another program's update behind ours, words in our text", words, with_later_update(words), false},
      {"junk behind our update", plain, plain.bytes + "junk\n", false},
      {"a /Prev that is not the revision before the marker", plain, leads_elsewhere, false},
      {"the marker in a content stream behind a revision's words", in_content, in_content.bytes, false},
      {"the marker alone in a content stream", bare_in_content, bare_in_content.bytes, false},
      {"a cut-off update is no whole save", plain, plain.bytes.substr(0, plain.bytes.size() - 8), false},
  };
  for (const Case& c : cases) EXPECT_EQ(proven(c.file, c.bytes), c.proven) << c.name;
}

TEST(UndoTail, AnObjectInAnObjectStreamLiesWhereTheStreamDoes) {
  // Holder 3 is the update's own object stream, behind the marker, so object 2 lies inside our
  // update.
  const SavedFile ours = saved_with_object_stream(3);
  EXPECT_TRUE(proven(ours, ours.bytes));
  const SavedFile elsewhere = saved_with_object_stream(1);  // object 1 lies before the marker
  EXPECT_FALSE(proven(elsewhere, elsewhere.bytes));
}

// A file in memory that counts the bytes read from it.
class CountedReads final : public pdfkiln::ReadWriteSeek {
 public:
  // Only read is counted; every other call goes to the MemoryFile unchanged, and flush does
  // nothing.
  explicit CountedReads(const std::string& bytes) : file_(memory_of(bytes)) {}
  pdfkiln::IoResult<std::size_t> read(std::span<std::uint8_t> out) override {
    const auto count = file_.read(out);
    // Only successful reads add, and only the count they return.
    if (count.ok()) bytes_read_ += count.value();
    return count;
  }
  pdfkiln::IoResult<void> seek(std::uint64_t offset) override { return file_.seek(offset); }
  pdfkiln::IoResult<std::uint64_t> position() override { return file_.position(); }
  pdfkiln::IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override { return file_.write(bytes); }
  pdfkiln::IoResult<void> flush() override { return {}; }
  pdfkiln::IoResult<std::uint64_t> seek_end() override { return file_.seek_end(); }
  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  pdfkiln::MemoryFile file_;
  std::uint64_t bytes_read_ = 0;
};

TEST(UndoTail, ASaveCutOffAnywhereIsFoundAtItsMarker) {
  for (const SavedFile& file : {saved_file("<< /Title (plain) >>"), saved_file("<< /T (startxref 12) /E (%%EOF) >>"),
                                saved_file("<< /T (startxref) >>", "junk\n")}) {
    // end_mark + 5 is the length that ends right after "%%EOF", without the final newline.
    const std::size_t end_mark = file.bytes.rfind("%%EOF");
    // Every cut from two bytes into the marker to one byte short of that length must report the
    // marker's offset.
    for (std::size_t length = file.marker + 2; length < end_mark + 5; ++length) {
      EXPECT_EQ(cut_off(file.bytes.substr(0, length)), std::optional<std::uint64_t>(file.marker))
          << "cut at " << length << " of " << file.bytes;
    }
    EXPECT_EQ(cut_off(file.bytes), std::nullopt);
    // Ending at %%EOF without its newline is still a whole save, not a cut-off one.
    EXPECT_EQ(cut_off(file.bytes.substr(0, end_mark + 5)), std::nullopt);
  }
}

// Behind an original that ends in junk or NULs, a save cut off once its marker is whole
// is found at the marker; the original alone is no cut-off save.
TEST(UndoTail, ASaveCutOffBehindAnOriginalsOddTailIsFoundAtItsWholeMarker) {
  // 2048 'j's, then 1 MiB of NULs, after the original's %%EOF.
  for (const std::string& tail : {std::string(2048, 'j'), std::string(1 << 20, '\0')}) {
    const SavedFile file = saved_file("<< /Title (plain) >>", "", tail);
    const std::size_t end_mark = file.bytes.rfind("%%EOF");
    // Cuts start where the marker is whole and step 7 bytes at a time up to the end of %%EOF.
    for (std::size_t length = file.marker + kMarker.size(); length < end_mark + 5; length += 7) {
      EXPECT_EQ(cut_off(file.bytes.substr(0, length)), std::optional<std::uint64_t>(file.marker))
          << "cut at " << length;
    }
    // Cut just before the marker, the file is the original with its tail, which is no save.
    EXPECT_EQ(cut_off(file.bytes.substr(0, file.marker)), std::nullopt);
    EXPECT_EQ(cut_off(file.bytes), std::nullopt);
  }
}

TEST(UndoTail, NoOtherEndIsTakenForACutOffSave) {
  const SavedFile plain = saved_file("<< >>");
  // The original alone: every byte before the marker.
  const std::string original = plain.bytes.substr(0, plain.marker);
  const SavedFile in_content = marker_in_content("q " + kMarker + " Q");
  const std::string cases[] = {
      original,
      original + "\n",                                      // one byte of a marker is any line end
      original + "junk that another program left\n",        // not a revision, not ours
      original + "\n%aFQhfX0Y7iSBwZvHa30PvuB9465rOvUgUH3XbiFOTOURS",  // another comment line
      in_content.bytes,
      in_content.bytes.substr(0, in_content.update_start + 10),  // the marker ends no revision there
      with_later_update(plain).substr(0, with_later_update(plain).size() - 20),  // another program's cut update
  };
  for (const std::string& bytes : cases) EXPECT_EQ(cut_off(bytes), std::nullopt) << bytes;
}

// A cut-off update may be long and hold "%%EOF" anywhere; its marker is still found.
TEST(UndoTail, ALongCutOffUpdateIsFoundAtItsMarker) {
  const SavedFile file = saved_file("<< >>");
  // The bytes through the end of the marker, then lines holding %%EOF and startxref until the
  // update runs about 300000 bytes past the marker.
  std::string bytes = file.bytes.substr(0, file.marker + kMarker.size());
  while (bytes.size() < file.marker + 300000) bytes += "/E (%%EOF) /T (startxref 12)\n";
  EXPECT_EQ(cut_off(bytes), std::optional<std::uint64_t>(file.marker));
}

// A file of little but "%%EOF" lines is searched in one pass: each candidate end once
// cost a read of many kilobytes.
TEST(UndoTail, ManyEndsOfFileAreReadOnce) {
  const SavedFile plain = saved_file("<< >>");
  // The original, then "%%EOF\n" six bytes at a time until the file reaches 300000 bytes: about
  // 50,000 candidate ends.
  std::string bytes = plain.bytes.substr(0, plain.marker);
  while (bytes.size() < 300000) bytes += "%%EOF\n";
  CountedReads file(bytes);
  const auto found = cut_off_save(file);
  ASSERT_TRUE(found.ok());
  // No marker follows the original, so there is no cut-off save.
  EXPECT_EQ(found.value(), std::nullopt);
  // Less than twice the file's size is read in all; a sizeable read per candidate end would exceed
  // this many times over.
  EXPECT_LT(file.bytes_read(), 2 * bytes.size());
}

}  // namespace
}  // namespace pagemill::common
