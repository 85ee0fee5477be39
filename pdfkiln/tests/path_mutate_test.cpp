// The mutating walk along key paths over a small document.
#include "pdfkiln/src/cos/path_mutate.h"

#include <gtest/gtest.h>

#include "test_support/pdf_builder.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;

// Catalog 1, pages 2, a pattern dictionary 3, a stream 4 and object 5 that refers to
// itself; the next object number is 6.
Document open_document(const std::string& catalog = "<< /Type /Catalog /Pages 2 0 R >>") {
  // Callers can swap in their own catalog text, for example adding /PieceInfo or /Data, while
  // objects 2 to 5 stay fixed.
  pdfkiln::testing::PdfBuilder pdf;
  pdf.object(1, catalog);
  pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.object(3, "<< /PatternType 1 /Matrix [1 0 0 1 0 0] >>");
  pdf.object(4, "<< /Length 2 >>\nstream\nab\nendstream");
  // The body of object 5 is a reference to object 5 itself, which the failure test uses to drive
  // the resolver into a loop.
  pdf.object(5, "5 0 R");
  pdf.classic_section("/Size 6 /Root 1 0 R");
  return pdfkiln::testing::opened_document(pdf.bytes());
}

// Looks up generation 0 only when the store marks the number changed. An unchanged object, or a
// failed lookup, compares as the name "not changed" instead of a null pointer being dereferenced.
Object changed(const Document& document, std::uint64_t number) {
  const Object* object = document.store().is_changed(number) ? document.store().lookup({number, 0}) : nullptr;
  return object ? *object : Object(Name("not changed"));
}

// Keeps a record only when both its level and its target match exactly.
std::vector<std::string> texts_of(const LogCapture& log, LogLevel level, std::string_view target) {
  std::vector<std::string> texts;
  for (const auto& record : log.records())
    if (record.level == level && record.target == target) texts.push_back(record.text);
  return texts;
}

// The walk starts at the trailer key Root and ends at the key the mutator writes.
const KeyPath kFontsPath{"Root", "PieceInfo", "Numbrell", "Fonts"};

// Always returns 7, so a result of 7 shows the mutator ran and its value came back through
// mutate_at_path.
Result<int> put_marker(Document&, Object& value) {
  value = Object(Name("Marker"));
  return 7;
}

// With the defaults, each missing dictionary on the path becomes a new indirect object: PieceInfo
// takes number 6 and Numbrell takes 7. Fonts is set inline in 7. So objects 1, 6 and 7 change, and
// the next number becomes 8.
TEST(MutateAtPath, PieceInfoWalkCreatesTwoIndirectDictionariesAndWritesTheCatalogOnce) {
  Document document = open_document();
  const Dictionary trailer_before = document.trailer();
  LogCapture log;
  const auto result = mutate_at_path(document, kFontsPath, PathOptions::defaults(), put_marker);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(result.value(), 7);

  EXPECT_EQ(changed(document, 1),
            Object(Dictionary{{"Type", "Catalog"}, {"Pages", IndirectId{2, 0}}, {"PieceInfo", IndirectId{6, 0}}}));
  EXPECT_EQ(changed(document, 6), Object(Dictionary{{"Numbrell", IndirectId{7, 0}}}));
  EXPECT_EQ(changed(document, 7), Object(Dictionary{{"Fonts", "Marker"}}));
  EXPECT_EQ(document.store().changed_ids().size(), 3u);
  EXPECT_EQ(document.next_object_number(), 8u);
  // The trailer still refers to the same catalog, and the catalog was written once: a
  // second, different write would have been refused with a debug line.
  EXPECT_EQ(document.trailer(), trailer_before);
  EXPECT_FALSE(document.trailer_changed());
  // The trace target gets exactly one line, holding the path as KeyPath::display writes it.
  EXPECT_TRUE(texts_of(log, LogLevel::Debug, "pdfkiln::cos::doc").empty());
  EXPECT_EQ(texts_of(log, LogLevel::Trace, "pdfkiln::cos::path"),
            std::vector<std::string>{"mutating /Root/PieceInfo/Numbrell/Fonts"});
}

// With indirect creation off, the nested dictionaries sit inside the catalog itself and no object
// numbers are taken, so the next number stays 6.
TEST(MutateAtPath, WithoutCreateIndirectTheDictionariesGoInline) {
  Document document = open_document();
  const auto result =
      mutate_at_path(document, kFontsPath, PathOptions::defaults().create_indirect(false), put_marker);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(changed(document, 1),
            Object(Dictionary{{"Type", "Catalog"},
                              {"Pages", IndirectId{2, 0}},
                              {"PieceInfo", Dictionary{{"Numbrell", Dictionary{{"Fonts", "Marker"}}}}}}));
  EXPECT_EQ(document.next_object_number(), 6u);
}

// The result is 0 rather than put_marker's 7, which shows the walk stopped at the missing
// PieceInfo without running the mutator.
TEST(MutateAtPath, WithoutCreateMissingNothingChanges) {
  Document document = open_document();
  const auto result = mutate_at_path(document, kFontsPath, PathOptions::defaults().create_missing(false), put_marker);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), 0);
  EXPECT_FALSE(document.has_changes());
}

// An array where a dictionary is needed is overwritten by the new dictionary; the old [1 2] is not
// kept.
TEST(MutateAtPath, CreateMissingReplacesAnArrayOnThePath) {
  Document document = open_document("<< /Type /Catalog /Pages 2 0 R /PieceInfo [1 2] >>");
  ASSERT_TRUE(mutate_at_path(document, kFontsPath, PathOptions::defaults().create_indirect(false), put_marker).ok());
  EXPECT_EQ(*changed(document, 1).as_dictionary()->get("PieceInfo"),
            Object(Dictionary{{"Numbrell", Dictionary{{"Fonts", "Marker"}}}}));
}

// A reference on the path to an object that is no dictionary: the object may be used as
// what it is elsewhere (a page count, say), so the new dictionary takes the reference's
// place and the object stays as it was.
TEST(MutateAtPath, CreateMissingReplacesAReferenceToNoDictionaryWhereItStands) {
  // The rows cover three targets for object 6: a number, an array, and no object at all. A fourth
  // row reaches object 3, a pattern dictionary, through a second reference held by object 7. Each
  // row runs in both indirect and direct mode.
  const struct {
    const char* target;  // object 6; none: the reference leads nowhere
    const char* chain;   // object 7
  } cases[] = {{"7", nullptr}, {"[1 2]", nullptr}, {nullptr, nullptr}, {"3", "6 0 R"}};
  for (const auto& row : cases) {
    for (const bool indirect : {true, false}) {
      SCOPED_TRACE(std::string(row.target ? row.target : "nothing") + (row.chain ? " by a chain" : "") +
                   (indirect ? ", indirect" : ", direct"));
      pdfkiln::testing::PdfBuilder pdf;
      // PieceInfo points at 7 for the chained row and at 6 otherwise.
      pdf.object(1, fmt::format("<< /Type /Catalog /Pages 2 0 R /PieceInfo {} 0 R >>", row.chain ? 7 : 6));
      pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
      if (row.target) pdf.object(6, row.target);
      if (row.chain) pdf.object(7, row.chain);
      pdf.classic_section("/Size 8 /Root 1 0 R");
      Document document = pdfkiln::testing::opened_document(pdf.bytes());
      const PathOptions options = PathOptions::defaults().create_indirect(indirect);
      // Captured before the walk, this is the first number the walk takes in indirect mode.
      const std::uint64_t number = document.next_object_number();
      ASSERT_TRUE(mutate_at_path(document, kFontsPath, options, put_marker).ok());
      // In every row object 6 is never written; only the catalog's reference is replaced.
      EXPECT_FALSE(document.store().is_changed(6));
      const Object created = Dictionary{{"Numbrell", Dictionary{{"Fonts", "Marker"}}}};
      const Object catalog = changed(document, 1);
      const Object* piece_info = catalog.as_dictionary()->get("PieceInfo");
      ASSERT_NE(piece_info, nullptr);
      // In indirect mode PieceInfo becomes a reference to number and Numbrell a reference to
      // number + 1; in direct mode the whole nest sits inline.
      if (indirect) {
        EXPECT_EQ(*piece_info, Object(IndirectId{number, 0}));
        EXPECT_EQ(changed(document, number), Object(Dictionary{{"Numbrell", IndirectId{number + 1, 0}}}));
      } else {
        EXPECT_EQ(*piece_info, created);
      }
    }
  }
}

// /Data refers to stream 4, and the walk continues into that stream's dictionary, so only object 4
// is written.
TEST(MutateAtPath, PathThroughAStreamReachesItsDictionary) {
  Document document = open_document("<< /Type /Catalog /Pages 2 0 R /Data 4 0 R >>");
  ASSERT_TRUE(mutate_at_path(document, KeyPath{"Root", "Data", "Length"}, PathOptions::defaults(),
                             [](Document&, Object& length) -> Result<void> {
                               length = Object(3);
                               return {};
                             })
                  .ok());
  const Object stream = changed(document, 4);
  ASSERT_NE(stream.as_stream(), nullptr);
  EXPECT_EQ(*stream.as_stream()->dictionary.get("Length"), Object(3));
  EXPECT_FALSE(document.store().is_changed(1));  // the catalog itself did not change
}

// Two different writes go to pattern 3. With keep_first on, the value 2 stays and one debug line
// shows both whole dictionaries; with it off, the second write replaces the first and nothing is
// logged.
TEST(MutateAtPath, KeepFirstUpdateKeepsTheFirstOfTwoDifferentChanges) {
  const KeyPath path{"Root", "Pattern", "PatternType"};
  // Returns a mutator that captures value by copy, so each call sets its own number.
  const auto set_to = [](double value) {
    return [value](Document&, Object& type) -> Result<void> {
      type = Object(value);
      return {};
    };
  };
  for (const bool keep_first : {true, false}) {
    SCOPED_TRACE(keep_first);
    Document document = open_document("<< /Type /Catalog /Pages 2 0 R /Pattern 3 0 R >>");
    const PathOptions options = PathOptions::defaults().keep_first_update(keep_first);
    LogCapture log;
    ASSERT_TRUE(mutate_at_path(document, path, options, set_to(2)).ok());
    ASSERT_TRUE(mutate_at_path(document, path, options, set_to(5)).ok());
    const Object pattern = changed(document, 3);
    EXPECT_EQ(*pattern.as_dictionary()->get("PatternType"), Object(keep_first ? 2 : 5));
    std::vector<std::string> expected;
    if (keep_first) {
      expected.push_back(
          "Ignoring second attempt to update 3 0 R with " +
          Object(Dictionary{{"Matrix", Array{1, 0, 0, 1, 0, 0}}, {"PatternType", 5}}).text() +
          ".  Keeping the value first updated: " +
          Object(Dictionary{{"Matrix", Array{1, 0, 0, 1, 0, 0}}, {"PatternType", 2}}).text() + ".");
    }
    EXPECT_EQ(texts_of(log, LogLevel::Debug, "pdfkiln::cos::doc"), expected);
  }
}

// The walk passes through catalog 1 and pattern 3, yet has_changes stays false when the mutator
// leaves the value as it found it.
TEST(MutateAtPath, MutatorThatChangesNothingLeavesNoChanges) {
  Document document = open_document("<< /Type /Catalog /Pages 2 0 R /Pattern 3 0 R >>");
  ASSERT_TRUE(mutate_at_path(document, KeyPath{"Root", "Pattern", "PatternType"}, PathOptions::defaults(),
                             [](Document&, Object&) -> Result<void> { return {}; })
                  .ok());
  EXPECT_FALSE(document.has_changes());
}

// In the first block, /Loop leads to object 5, which refers only to itself; the resolver's limit
// ends the walk and nothing is changed.
TEST(MutateAtPath, FailuresLeaveTrailerAndObjectsAlone) {
  {
    // A reference chain that leads back to itself ends at the resolver's limit.
    Document document = open_document("<< /Type /Catalog /Pages 2 0 R /Loop 5 0 R >>");
    const auto result = mutate_at_path(document, KeyPath{"Root", "Loop", "X"}, PathOptions::defaults(), put_marker);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "Exceeded indirect pointer limit.");
    EXPECT_FALSE(document.has_changes());
  }
  {
    // /Info is missing from the trailer and the mutator fails. The trailer never gains /Info, but
    // number 6 was already taken, so the next number moves from 6 to 7.
    Document document = open_document();
    const auto result = mutate_at_path(document, KeyPath{"Info", "Title"}, PathOptions::defaults(),
                                       [](Document&, Object&) -> Result<void> { return ErrorChain::message("no"); });
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(document.has_changes());
    EXPECT_EQ(document.trailer().get("Info"), nullptr);
    EXPECT_EQ(document.next_object_number(), 7u);  // the number taken stays used
  }
}

// Each call writes a Type1 font dictionary under the given id and appends that id to the /Fonts
// array. The first call creates objects 6 and 7 on the path, so the next number ends at 8 after
// both calls.
TEST(MutateFontsDictionary, AppendsOneReferencePerCallInCallOrder) {
  Document document = open_document();
  ASSERT_TRUE(mutate_fonts_dictionary(document, IndirectId{20, 0}, "Helvetica").ok());
  ASSERT_TRUE(mutate_fonts_dictionary(document, IndirectId{21, 0}, "Courier-Bold").ok());
  EXPECT_EQ(changed(document, 20),
            Object(Dictionary{{"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", "Helvetica"}}));
  EXPECT_EQ(changed(document, 21),
            Object(Dictionary{{"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", "Courier-Bold"}}));
  // PieceInfo is 6 and Numbrell 7; the second call finds both.
  EXPECT_EQ(changed(document, 7), Object(Dictionary{{"Fonts", Array{IndirectId{20, 0}, IndirectId{21, 0}}}}));
  EXPECT_EQ(document.next_object_number(), 8u);
}

}  // namespace
}  // namespace pdfkiln::cos
