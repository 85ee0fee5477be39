/*
 * Saving tests from end to end. Documents created on files in a scratch folder are saved once or
 * several times, and the bytes are checked directly, by counting object headers, and with qpdf and
 * pdftotext as outside readers. The tests cover incremental updates, objects written early or
 * dropped from the cache, the 4 GB offset limit, escaping of hostile text, the rules for creating
 * files, and write failures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "cosforge/src/content_ops.h"
#include "cosforge/src/errors.h"
#include "cosforge/tests/command.h"
#include "cosforge/tests/doc_fixture.h"
#include "test_support/scratch.h"

namespace Cos {
namespace {

using testing::ClosingDoc;
using test_support::read_file;
using testing::RunCommand;
using testing::ThrownText;

// Nine bytes long, so in a new file the first object starts at offset 9.
constexpr const char* kHeader = "%PDF-1.4\n";

class DocSaveTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (scratch_ / name).string(); }

  // A catalog with an empty page tree, which qpdf accepts without warnings.
  static void MakeValidCatalog(Doc& doc) {
    // Kids is empty and Count is 0, which together form a consistent empty page tree.
    const RefCPtr<Obj> root = doc.GetRoot();
    root->Set("Type", doc.NewName("Catalog"));
    const RefCPtr<Obj> pages(new DictBase(doc));
    pages->Set("Type", doc.NewName("Pages"));
    pages->Set("Kids", doc.NewArray());
    pages->Set("Count", doc.NewInteger(0));
    root->Set("Pages", doc.MakeIndirect(pages));
  }

  // How many times each object is written in the file.
  static std::map<std::uint32_t, int> ObjectCounts(const std::string& pdf) {
    std::map<std::uint32_t, int> counts;
    // Counts only generation-0 headers at the start of the file or of a line; group 2 holds the
    // object number.
    const std::regex header("(^|\n)([0-9]+) 0 obj\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), header); it != std::sregex_iterator(); ++it)
      ++counts[static_cast<std::uint32_t>(std::stoul((*it)[2]))];
    return counts;
  }

  static void ExpectQpdfClean(const std::string& path) {
    // The path is quoted in single quotes; scratch paths contain none.
    const testing::CommandResult check = RunCommand("qpdf --check '" + path + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    // qpdf can report warnings and still exit with 0, so the text is searched for them as well.
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  }

  test_support::ScratchFolder scratch_;
};

TEST_F(DocSaveTest, EmptyDocumentSavedOnce) {
  const std::string path = PathOf("empty.pdf");
  {
    // false refuses to replace an existing file.
    const ClosingDoc doc(CreateDocFile(path, false));
    EXPECT_EQ(doc->GetFileName(), path);
    doc->Save(kHeader);
  }
  // Object 1 takes 8 + 7 + 7 = 22 bytes from offset 9, so the table starts at 31; startxref pads
  // its number with spaces to ten characters.
  EXPECT_EQ(read_file(path),
            "%PDF-1.4\n"
            "1 0 obj\n"
            "  <<>>\n"
            "endobj\n"
            "xref\n"
            "0 2\n"
            "0000000000 65535 f \n"
            "0000000009 00000 n \n"
            "trailer\n"
            "<</Size 2\n"
            "  /Root 1 0 R>>\n"
            "startxref\n"
            "31        \n"
            "%%EOF");
  // The catalog has no page tree, which qpdf notes; the file itself is sound.
  const testing::CommandResult check = RunCommand("qpdf --check '" + path + "'");
  // Exit code 3 means that qpdf found only warnings.
  EXPECT_TRUE(check.exit_code == 0 || check.exit_code == 3) << check.output;
  EXPECT_NE(RunCommand("qpdf --show-xref '" + path + "'").output.find("1/0: uncompressed; offset = 9"),
            std::string::npos);
  std::istringstream lines(check.output);
  // Any warning must be about the missing /Pages.
  for (std::string line; std::getline(lines, line);)
    if (line.find("WARNING") != std::string::npos) {
      EXPECT_NE(line.find("/Pages"), std::string::npos) << line;
    }
}

TEST_F(DocSaveTest, SecondSaveIsAnIncrementalUpdate) {
  const std::string path = PathOf("twice.pdf");
  std::size_t first_size = 0;
  std::size_t second_size = 0;
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    MakeValidCatalog(*doc);
    doc->Save(kHeader);
    first_size = read_file(path).size();
    doc->GetRoot()->Set("Lang", doc->NewString("en"));
    doc->Save(kHeader);
    second_size = read_file(path).size();
    doc->Save(kHeader);
    // The third save changes nothing, so the catalog's entry still points to the copy that the
    // second save wrote, 9 bytes into the second section.
    EXPECT_EQ(doc->GetXRefTable().Get(1).offset, first_size + 9);
  }
  const std::string pdf = read_file(path);
  const std::string second = pdf.substr(first_size, second_size - first_size);
  const std::string third = pdf.substr(second_size);
  const std::string first_xref = std::to_string(pdf.find("\nxref\n") + 1);
  // /Prev gives the first table's offset, padded with spaces to ten characters the same way
  // startxref is.
  EXPECT_NE(second.find("<</Prev " + first_xref + std::string(10 - first_xref.size(), ' ') + "\n"),
            std::string::npos)
      << second;
  // The second section rewrites only the changed catalog, and only once.
  EXPECT_EQ(ObjectCounts(second), (std::map<std::uint32_t, int>{{1, 1}}));
  // The third save writes no object, only a new table whose /Prev points to the second.
  EXPECT_TRUE(ObjectCounts(third).empty()) << third;
  // Adding first_size turns the position within the section into the second table's absolute
  // offset.
  EXPECT_NE(third.find("/Prev " + std::to_string(second.find("xref") + first_size)), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
  ExpectQpdfClean(path);
  const testing::CommandResult xref = RunCommand("qpdf --show-xref '" + path + "'");
  EXPECT_NE(xref.output.find("1/0: uncompressed; offset = " + std::to_string(first_size + 9)), std::string::npos)
      << xref.output;
  EXPECT_NE(RunCommand("qpdf --show-object=1 '" + path + "'").output.find("/Lang (en)"), std::string::npos);
}

TEST_F(DocSaveTest, PageWithTextAndFont) {
  const std::string path = PathOf("page.pdf");
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    Doc& d = *doc;
    const RefCPtr<Obj> root = d.GetRoot();
    root->Set("Type", d.NewName("Catalog"));
    const RefCPtr<Obj> pages(new DictBase(d));
    const RefCPtr<Obj> pages_ref = d.MakeIndirect(pages);
    root->Set("Pages", pages_ref);
    const RefCPtr<Obj> page(new DictBase(d));
    page->Set("Type", d.NewName("Page"));
    page->Set("Parent", pages_ref);
    const RefCPtr<Obj> media_box = d.NewArray();
    for (int value : {0, 0, 612, 792}) media_box->Append(d.NewInteger(value));
    // Set on the Pages node, so the page gets it by inheritance.
    pages->Set("MediaBox", media_box);  // inherited by the page
    std::ostringstream content;
    content << "BT /F1 24 Tf ";
    WriteMatrix(content, Matrix::Translation(72, 700.5));
    // The parentheses are escaped in the content, and pdftotext shows them as "(copy)".
    content << " Tm (Bates NBL000123 \\(copy\\)) Tj ET";
    page->Set("Contents", d.AddStream(content.str()));
    const RefCPtr<Obj> font(new DictBase(d));
    font->Set("Type", d.NewName("Font"));
    font->Set("Subtype", d.NewName("Type1"));
    font->Set("BaseFont", d.NewName("Helvetica"));
    font->Set("Encoding", d.NewName("WinAnsiEncoding"));
    const RefCPtr<Obj> page_ref = d.MakeIndirect(page);
    SetPageResource(page_ref, ResourceCategory::Font, "F1", d.MakeIndirect(font));
    const RefCPtr<Obj> kids = d.NewArray();
    kids->Append(page_ref);
    pages->Set("Type", d.NewName("Pages"));
    pages->Set("Kids", kids);
    pages->Set("Count", d.NewInteger(1));
    EXPECT_EQ(GetPageResource(page_ref, ResourceCategory::Font, "F1")->GetDict()->Get("BaseFont")->GetName(),
              "Helvetica");
    doc->Save(kHeader);
  }
  ExpectQpdfClean(path);
  const testing::CommandResult text = RunCommand("pdftotext '" + path + "' -");
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_NE(text.output.find("Bates NBL000123 (copy)"), std::string::npos) << text.output;
}

TEST_F(DocSaveTest, EvictedObjectsAreWrittenExactlyOnce) {
  const std::string path = PathOf("many.pdf");
  std::uint32_t last = 0;
  std::size_t cached = 0;
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    MakeValidCatalog(*doc);
    const auto add_batch = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const RefCPtr<Obj> dict(new DictBase(*doc));
        dict->Set("N", doc->NewInteger(i));
        // Catalog and page tree take numbers 1 and 2, so the 500 dictionaries are 3 to 502.
        last = doc->MakeIndirect(dict)->GetKey().number;
      }
    };
    add_batch(250);
    doc->Save(kHeader);
    add_batch(250);
    doc->Save(kHeader);
    cached = doc->GetObjectCache().Nodes().size();
  }
  EXPECT_EQ(last, 502u);
  // Taken after the second save, when clean objects held only by the cache may already be gone.
  EXPECT_LT(cached, 502u);  // clean objects that only the cache held were dropped
  const std::map<std::uint32_t, int> counts = ObjectCounts(read_file(path));
  // Every number from 1 to 502 appears exactly once, including objects that left the cache between
  // saves.
  ASSERT_EQ(counts.size(), 502u);
  for (const auto& [number, count] : counts) EXPECT_EQ(count, 1) << number;
  EXPECT_EQ(counts.begin()->first, 1u);
  EXPECT_EQ(counts.rbegin()->first, 502u);
  ExpectQpdfClean(path);
}

// Objects written before the save are in its one section: each once, the header once,
// the table locating them, and the cache free of them.
TEST_F(DocSaveTest, ObjectsWrittenEarlyJoinTheSavesSectionAndLeaveTheCache) {
  const std::string path = PathOf("early.pdf");
  std::size_t cached = 0;
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    MakeValidCatalog(*doc);
    // The dictionaries get numbers 3 to 1002, and each is written out as soon as it is made.
    for (int i = 0; i < 1000; ++i) {
      const RefCPtr<ObjRef> dict = doc->MakeIndirect(RefCPtr<Obj>(new DictBase(*doc)));
      dict->Set("N", doc->NewInteger(i));
      doc->WriteNow(dict, kHeader);
    }
    cached = doc->GetObjectCache().Nodes().size();
    doc->Save(kHeader);
  }
  EXPECT_LT(cached, 250u);
  const std::string pdf = read_file(path);
  // The file starts with the header, and WriteNow never wrote it a second time.
  EXPECT_EQ(pdf.rfind(kHeader, 0), 0u);
  EXPECT_EQ(pdf.find(kHeader, 1), std::string::npos);
  // The first and last table markers coincide, so there is a single cross-reference section.
  EXPECT_EQ(pdf.find("\nxref\n"), pdf.rfind("\nxref\n"));
  const std::map<std::uint32_t, int> counts = ObjectCounts(pdf);
  ASSERT_EQ(counts.size(), 1002u);
  for (const auto& [number, count] : counts) EXPECT_EQ(count, 1) << number;
  ExpectQpdfClean(path);
  const testing::CommandResult shown = RunCommand("qpdf --show-object=1002 '" + path + "'");
  // The last dictionary made, number 1002, holds N 999.
  EXPECT_EQ(shown.output, "<< /N 999 >>\n");
}

// Past 4 GB the cross-reference table cannot say where an object lies: the save fails
// rather than write a table that points elsewhere. The file is sparse.
TEST_F(DocSaveTest, ObjectBeyondFourGigabytesFailsTheSave) {
  const std::string path = PathOf("huge.pdf");
  const ClosingDoc doc(CreateDocFile(path, false));
  MakeValidCatalog(*doc);
  // The file is exactly 2^32 bytes long, so the next object would start at 4294967296, one past
  // the largest offset that fits in 32 bits.
  std::filesystem::resize_file(path, 0x100000000ull);
  EXPECT_EQ(ThrownText<FileTooLargeError>([&] { doc->Save(kHeader); }),
            "The file has grown past 4 GB, which its cross-reference table cannot address.");
}

// Every byte value survives in a string: qpdf reads the string back byte for byte.
TEST_F(DocSaveTest, EveryByteOfAStringReadsBack) {
  const std::string path = PathOf("bytes.pdf");
  std::string all;
  std::string hex = "<";
  // Builds the form qpdf shows for a binary string: all 256 bytes in order, as two lowercase hex
  // digits each.
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  hex += ">";
  std::uint32_t number = 0;
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    MakeValidCatalog(*doc);
    const RefCPtr<Obj> info(new DictBase(*doc));
    info->Set("Title", doc->NewString(all));
    const RefCPtr<ObjRef> reference = doc->MakeIndirect(info);
    number = reference->GetKey().number;
    // Only the trailer's Info reaches this dictionary, which is enough to have it written.
    doc->GetTrailer()->Set("Info", reference);
    doc->Save(kHeader);
  }
  ExpectQpdfClean(path);
  const std::string shown = RunCommand("qpdf --show-object=" + std::to_string(number) + " '" + path + "'").output;
  EXPECT_NE(shown.find("/Title " + hex), std::string::npos) << shown;
}

// Values that look like PDF syntax stay values: nothing in them can end an object, a
// stream or the file.
TEST_F(DocSaveTest, TextThatLooksLikeSyntaxStaysText) {
  const std::string path = PathOf("syntax.pdf");
  const std::string lying = ">> endobj\nxref\n%%EOF\n) Tj (";
  {
    const ClosingDoc doc(CreateDocFile(path, false));
    MakeValidCatalog(*doc);
    const RefCPtr<Obj> info(new DictBase(*doc));
    info->Set("Title", doc->NewString(lying));
    info->Set("Length 0>>stream", doc->NewName("/etc/passwd Type /Catalog"));
    // The stream is made before Info becomes indirect, so the stream is object 3 and Info is
    // object 4.
    info->Set("Data", doc->AddStream("endstream\nendobj\n"));
    doc->GetTrailer()->Set("Info", doc->MakeIndirect(info));
    doc->Save(kHeader);
  }
  ExpectQpdfClean(path);
  const std::string info = RunCommand("qpdf --show-object=4 '" + path + "'").output;
  // In the name, a space becomes #20, '>' becomes #3e and '/' becomes #2f.
  EXPECT_NE(info.find("/Length#200#3e#3estream /#2fetc#2fpasswd#20Type#20#2fCatalog"), std::string::npos) << info;
  EXPECT_NE(info.find("/Title (>> endobj\\nxref\\n%%EOF\\n\\) Tj \\()"), std::string::npos) << info;
  // The raw data equals the bytes given, so the text "endstream" inside them did not end the
  // stream.
  EXPECT_EQ(RunCommand("qpdf --show-object=3 --raw-stream-data '" + path + "'").output, "endstream\nendobj\n");
}

TEST_F(DocSaveTest, CreateDocFileRefusesOrReplacesExistingFiles) {
  // A name with a space and a non-ASCII letter.
  const std::string path = PathOf("Bänd 1.pdf");
  test_support::write_file(path, "keep me");
  EXPECT_EQ(ThrownText<FileAlreadyExistsError>([&] { CreateDocFile(path, false); }),
            "Cannot create file because it already exists: " + path);
  // A refused creation leaves the existing content untouched.
  EXPECT_EQ(read_file(path), "keep me");
  // A folder counts as an existing file too.
  EXPECT_THROW(CreateDocFile(scratch_.path().string(), false), FileAlreadyExistsError);
  {
    const ClosingDoc doc(CreateDocFile(path, true));
    // Replacing empties the file at once, before any save.
    EXPECT_EQ(read_file(path), "");
    doc->Save(kHeader);
  }
  EXPECT_EQ(read_file(path).substr(0, 9), kHeader);
  using namespace std::string_literals;
  EXPECT_THROW(CreateDocFile(path + "\0.tmp"s, true), FileOpenFailedError);
  // The path is refused as a whole, so the file named by the part before the NUL was not emptied.
  EXPECT_FALSE(read_file(path).empty());
  const std::string missing = PathOf("nowhere/日本.pdf");
  EXPECT_EQ(ThrownText<FileOpenFailedError>([&] { CreateDocFile(missing, true); }),
            "Error while attempting to open file " + missing);
}

TEST_F(DocSaveTest, SaveNeedsAWritableFile) {
  // A document made without a file cannot be saved.
  const ClosingDoc unfiled;
  EXPECT_EQ(ThrownText<CantAppendStreamError>([&] { unfiled->Save(kHeader); }),
            "The file was opened in read only mode.  It can't be appended.");
}

// A full disk must fail the save, whether the writer meets it in the middle or only
// the final flush does.
TEST_F(DocSaveTest, FullDiskFailsTheSave) {
  for (const int objects : {0, 2000}) {
    // /dev/full can be opened, but every write to it fails for lack of space; 2000 strings fill
    // the buffer so the failure shows during writing, while none leaves it for the final flush.
    const ClosingDoc doc(CreateDocFile("/dev/full", true));
    for (int i = 0; i < objects; ++i) doc->MakeIndirect(doc->NewString("a string that fills the buffer"));
    EXPECT_EQ(ThrownText<StreamWriteError>([&] { doc->Save(kHeader); }),
              "There was an error while writing to the stream.")
        << objects;
    // After a failed save, any further save throws BadStreamError.
    EXPECT_THROW(doc->Save(kHeader), BadStreamError);
  }
}

}  // namespace
}  // namespace Cos
