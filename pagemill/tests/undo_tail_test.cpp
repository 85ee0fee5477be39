#include "pagemill/src/undo/tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace pagemill::server {
namespace {

// An original file, a stand-in for the marker, and behind it an update whose objects
// hold the given text; every offset counts from the "%PDF-" header behind `junk`.
struct SavedFile {
  std::string bytes;
  std::uint64_t marker = 0;
  std::uint64_t update_start = 0;
  std::uint64_t update_section = 0;  // from the header
};

SavedFile saved_file(const std::string& object_text, const std::string& junk = "") {
  SavedFile file;
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t original_section = pdf.size();
  pdf += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n";
  pdf += fmt::format("startxref\n{}\n%%EOF\n", original_section);
  file.marker = junk.size() + pdf.size();
  pdf += "\n%marker\n";
  file.update_start = junk.size() + pdf.size();
  const std::size_t object = pdf.size();
  pdf += "2 0 obj\n" + object_text + "\nendobj\n";
  file.update_section = pdf.size();
  pdf += fmt::format("xref\n0 1\n0000000000 65535 f \n2 1\n{:010} 00000 n \n", object);
  pdf += fmt::format("trailer\n<< /Size 3 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n", original_section,
                     file.update_section);
  file.bytes = junk + pdf;
  return file;
}

// Another program's update behind ours, its section leading back to ours.
std::string with_later_update(const SavedFile& file) {
  std::string pdf = file.bytes;
  const std::size_t object = pdf.size();
  pdf += "3 0 obj\n(theirs)\nendobj\n";
  const std::size_t section = pdf.size();
  pdf += fmt::format("xref\n3 1\n{:010} 00000 n \ntrailer\n<< /Size 4 /Root 1 0 R /Prev {} >>\n", object,
                     file.update_section);
  pdf += fmt::format("startxref\n{}\n%%EOF\n", section);
  return pdf;
}

bool only_ours(const SavedFile& file, const std::string& bytes) {
  pdfkiln::MemoryFile memory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const auto ours = only_our_update_follows(memory, file.marker, file.update_start);
  EXPECT_TRUE(ours.ok());
  return ours.ok() && ours.value();
}

TEST(UndoTail, TheNewestSectionDecidesNotTheWordsInTheText) {
  const SavedFile plain = saved_file("<< /Title (plain) >>");
  const SavedFile words = saved_file("<< /Title (Where startxref points) /NumBegin (%%EOF) /X (startxref 0 %%EOF) >>");
  const SavedFile behind_junk = saved_file("<< /Title (startxref) >>", "junk before the header\n");
  struct Case {
    const char* name;
    const SavedFile& file;
    std::string bytes;
    bool only_ours;
  };
  const Case cases[] = {
      {"our update", plain, plain.bytes, true},
      {"our update holding startxref and %%EOF in its strings", words, words.bytes, true},
      {"offsets counted from a header behind junk", behind_junk, behind_junk.bytes, true},
      {"the marker ends the file", plain, plain.bytes.substr(0, plain.update_start), true},
      {"another program's update behind ours", plain, with_later_update(plain), false},
      {"another program's update behind ours, words in our text", words, with_later_update(words), false},
      {"white space after %%EOF", plain, plain.bytes + "\r\n \n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(only_ours(c.file, c.bytes), c.only_ours) << c.name;
}

TEST(UndoTail, AnUpdateCutOffAnywhereIsOursToCut) {
  for (const SavedFile& file : {saved_file("<< /Title (plain) >>"), saved_file("<< /T (startxref 12) /E (%%EOF) >>")}) {
    const std::size_t end_mark = file.bytes.rfind("%%EOF");
    for (std::size_t length = file.update_start; length < end_mark + 5; ++length)
      EXPECT_TRUE(only_ours(file, file.bytes.substr(0, length))) << "cut at " << length << " of " << file.bytes;
  }
}

TEST(UndoTail, ASectionThatLeadsNowhereBehindTheMarkerIsNotOurs) {
  const SavedFile file = saved_file("<< >>");
  const std::size_t startxref = file.bytes.rfind("startxref");
  const std::string head = file.bytes.substr(0, startxref);
  const std::string cases[] = {
      head + "startxref\n9\n%%EOF\n",                                          // before the marker
      head + "startxref\n" + std::to_string(file.bytes.size() + 100) + "\n%%EOF\n",  // beyond the end
      head + "startxref\n" + std::to_string(file.update_start) + "\n%%EOF\n",  // at an object, no section
  };
  for (const std::string& bytes : cases) EXPECT_FALSE(only_ours(file, bytes)) << bytes;
}

}  // namespace
}  // namespace pagemill::server
