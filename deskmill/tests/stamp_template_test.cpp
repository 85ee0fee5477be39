/*
 * Table-driven tests of StampTemplate and its helpers. They check which codes and bare digit runs
 * Parse turns into segments, the starting values it writes into TemplateCounters, how Render
 * prints them, and how CheckRenameTemplate judges a template as a file name or as a page label.
 * Further tests cover DigitRunScore, padding and the fallback width of FormatNumber, and the clamp
 * of long digit strings to the int64 maximum. The FileNames tests check FileNameOf,
 * IsInvalidFileNameChar, DirectoryOf and JoinPath.
 */
#include "deskmill/src/core/templates/stamp_template.h"

#include <gtest/gtest.h>

#include <limits>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/templates/padded_number.h"
#include "deskmill/src/core/templates/template_text.h"

namespace deskmill {
namespace {

// One row of the table: input text, expected segments, the Bates, first and last counters after
// parsing, the rendered text, and the rename verdict with its offending character (0 when there is
// none).
struct TemplateCase {
  std::string_view name;
  std::string_view text;
  std::string_view kept_text;
  std::vector<TemplateSegment> segments;
  std::int64_t bates, first, last;
  // Score of the digit run that became the Bates number; 0 when none did.
  int run_score;
  std::string_view rendered;
  RenameVerdict rename_verdict;
  char invalid_char;
};

TEST(StampTemplate, ParsesRendersAndChecksTheTableOfCases) {
  const auto usable = RenameVerdict::kUsable;
  const auto same = RenameVerdict::kSameForEveryDocument;
  const auto invalid = RenameVerdict::kInvalidCharacter;
  // "[doc-number:12a]" shows both rules at once: the code stays literal, yet the digits "12"
  // inside it become the Bates number, and the colon fails the rename check.
  const TemplateCase cases[] = {
      {"blanks only", " \r\n  \n\t", "", {}, 1, 1, 2, 0, "", usable, 0},
      {"closed code", "[bates-number]", "[bates-number]", {{0, 0, 14, 0}}, 1, 1, 2, 0, "1", usable, 0},
      {"code with a starting value", "[bates-number:000100]", "[bates-number:000100]", {{0, 0, 21, 6}},
       100, 100, 101, 0, "000100", usable, 0},
      {"other letter case is literal", "[Bates-Number]", "[Bates-Number]", {}, 1, 1, 2, 0, "[Bates-Number]",
       same, 0},
      {"prefix ending the text is literal", "Page [bates-number", "Page [bates-number", {}, 1, 1, 2, 0,
       "Page [bates-number", same, 0},
      {"prefix ending the text hides later digits", "[bates-number", "[bates-number", {}, 1, 1, 2, 0,
       "[bates-number", same, 0},
      {"letters after the digits make the code literal", "[doc-number:12a]", "[doc-number:12a]",
       {{0, 12, 14, 2}}, 12, 12, 13, 21, "[doc-number:12a]", invalid, ':'},
      {"digit run alone", "ABC-000123", "ABC-000123", {{0, 4, 10, 6}}, 123, 123, 124, 162, "ABC-000123",
       usable, 0},
      {"six digits outscore a year", "Case 2021 ABC 000123", "Case 2021 ABC 000123", {{0, 14, 20, 6}}, 123,
       123, 124, 181, "Case 2021 ABC 000123", usable, 0},
      {"equal scores: the later run wins", "A 000001 B 000002", "A 000001 B 000002", {{0, 11, 17, 6}}, 2, 2,
       3, 181, "A 000001 B 000002", usable, 0},
      {"no-bates-number keeps digits literal and swallows its blanks", "[no-bates-number]  Z 000123",
       "[no-bates-number]  Z 000123", {{10, 0, 19, 0}}, 1, 1, 2, 0, "Z 000123", same, 0},
      {"found run goes before later codes", "X 0042 [page-number]", "X 0042 [page-number]",
       {{0, 2, 6, 4}, {4, 7, 20, 0}}, 42, 42, 43, 81, "X 0042 1", usable, 0},
      {"first and last written in codes stay", "[bates-number:7] [first-bates:3]-[last-page:9]",
       "[bates-number:7] [first-bates:3]-[last-page:9]", {{0, 0, 16, 1}, {6, 17, 32, 1}, {7, 33, 46, 1}}, 7,
       3, 9, 0, "7 3-9", usable, 0},
      {"empty digit list keeps the default", "[doc-number:]", "[doc-number:]", {{2, 0, 13, 0}}, 1, 1, 2, 0,
       "1", usable, 0},
      {"file name and document number", "[file-name] final", "[file-name] final", {{9, 0, 11, 0}}, 1, 1, 2,
       0, " final", usable, 0},
      {"literal text alone never varies", "Final", "Final", {}, 1, 1, 2, 0, "Final", same, 0},
      {"a colon outside a code cannot name a file", "[doc-number]:x", "[doc-number]:x", {{2, 0, 12, 0}}, 1,
       1, 2, 0, "1:x", invalid, ':'},
      {"a slash cannot name a file", "[bates-number]/a", "[bates-number]/a", {{0, 0, 14, 0}}, 1, 1, 2, 0,
       "1/a", invalid, '/'},
      {"empty text is a usable rename template", "", "", {}, 1, 1, 2, 0, "", usable, 0},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateCounters counters;
    // The counter set to 555 never survives, because Parse resets it; a template without a
    // starting value leaves Bates at 1, first at 1 and last at 2.
    counters.Set(kBatesNumber, 555);
    StampTemplate parsed;
    parsed.Parse(c.text, counters);
    EXPECT_EQ(parsed.text(), c.kept_text);
    EXPECT_EQ(parsed.segments(), c.segments);
    EXPECT_EQ(counters.Get(kBatesNumber), c.bates);
    EXPECT_EQ(counters.Get(kFirstBates), c.first);
    EXPECT_EQ(counters.Get(kLastBates), c.last);
    // Only rows whose digit run became the Bates number check its score, and that segment is
    // listed first.
    if (c.run_score > 0) {
      const TemplateSegment& run = parsed.segments().front();
      ASSERT_EQ(run.kind, kBatesNumber);
      EXPECT_EQ(DigitRunScore(c.text, run.begin, run.end), c.run_score);
    }
    // Render uses the counters as Parse left them, so a Bates code prints its starting value.
    EXPECT_EQ(parsed.Render(counters), c.rendered);
    const RenameCheck check = parsed.CheckRenameTemplate();
    EXPECT_EQ(check.verdict, c.rename_verdict);
    EXPECT_EQ(check.character, c.invalid_char);
  }
}

TEST(StampTemplate, DigitRunScoresWeighLengthAndNeighbours) {
  const struct {
    std::string_view text;
    std::size_t begin, end;
    int score;
  } cases[] = {
      {"Case 2021 ABC 000123", 5, 9, 81},     {"Case 2021 ABC 000123", 14, 20, 181},
      {"[doc-number:12a]", 12, 14, 21},       {"x1234567y", 1, 8, 100},
      {"12345678", 0, 8, 81},                 {"a5)", 1, 2, 20},
  };
  // The exact scores are pinned: in "Case 2021 ABC 000123" the four-digit run scores 81 and the
  // six-digit run 181, which is why the parse table picks the later run.
  for (const auto& c : cases) EXPECT_EQ(DigitRunScore(c.text, c.begin, c.end), c.score) << c.text;
}

TEST(StampTemplate, CountersRenderPaddedAndGrowPastTheWidth) {
  TemplateCounters counters;
  StampTemplate parsed;
  parsed.Parse("[bates-number:000100]", counters);
  // AdvancePage moves Bates from 100 to 101, printed at six digits; a wider value prints in full.
  counters.AdvancePage();
  EXPECT_EQ(parsed.Render(counters), "000101");
  counters.Set(kBatesNumber, 1234567);
  EXPECT_EQ(parsed.Render(counters), "1234567");
  EXPECT_EQ(parsed.FormatNumber(42), "000042");
  // The minus sign counts toward the width, so -7 at width 3 is "-07".
  EXPECT_EQ(PaddedNumber(-7, 3), "-07");
}

TEST(StampTemplate, FormatNumberFallsBackToTheLastPageNumberWidth) {
  TemplateCounters counters;
  StampTemplate parsed;
  parsed.Parse("[page-number:01] of [page-count] [page-number:0001]", counters);
  // With no Bates code, FormatNumber takes the width of the last page-number code, four digits
  // here rather than the first code's two.
  EXPECT_EQ(parsed.FormatNumber(7), "0007");
  parsed.Parse("[doc-number:0001]", counters);
  // A doc-number width is not used as the fallback, so 7 prints unpadded.
  EXPECT_EQ(parsed.FormatNumber(7), "7");
}

TEST(StampTemplate, DigitsTooManyForSixtyFourBitsGiveTheLargestNumber) {
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  TemplateCounters counters;
  StampTemplate parsed;
  // Twenty nines do not fit in int64, so the starting value is clamped to the maximum and last
  // stays there instead of going one past it.
  parsed.Parse("[bates-number:99999999999999999999]", counters);
  EXPECT_EQ(counters.Get(kBatesNumber), kLargest);
  EXPECT_EQ(counters.Get(kLastBates), kLargest);
  // A bare digit run is clamped in the same way.
  parsed.Parse("ABC 99999999999999999999", counters);
  EXPECT_EQ(counters.Get(kBatesNumber), kLargest);
}

TEST(FileNames, FileNameOfDropsFolderAndKnownExtension) {
  const struct {
    std::string_view path, name;
  } cases[] = {
      {"/a/Report.PDF", "Report"}, {"C:\\a\\Report.PDF", "C:\\a\\Report"}, {"x.pdf", "x"},
      {".pdf", ".pdf"},            {"scan.jpg", "scan."},                  {"scan.JPEG", "scan."},
      {"scan.tiff", "scan"},       {"scan.Tif", "scan"},                   {"notes.txt", "notes.txt"},
      {"/a/b/", ""},
  };
  // Only .pdf, .tif and .tiff are dropped whole, in any letter case; .jpg and .jpeg leave the dot
  // behind, other extensions stay, a backslash is no separator, ".pdf" alone is kept, and a
  // trailing slash leaves nothing.
  for (const auto& c : cases) EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

TEST(FileNames, InvalidCharactersAreControlsAndTheSevenReserved) {
  for (const char c : std::string_view("\"/:<>\\|\x01\x1f\t\n", 11)) EXPECT_TRUE(IsInvalidFileNameChar(c)) << int(c);
  EXPECT_TRUE(IsInvalidFileNameChar('\0'));
  for (const char c : std::string_view("*? aZ9-\x7f\x80\xff")) EXPECT_FALSE(IsInvalidFileNameChar(c)) << int(c);
}

// A page label names no file: it may repeat and hold any printable character, but it is
// one line, so no control character passes.
TEST(StampTemplate, PageLabelTemplatesRefuseOnlyControlCharacters) {
  const struct {
    std::string_view text;
    RenameVerdict verdict;
    char character;
  } cases[] = {
      {"Exhibit A", RenameVerdict::kUsable, 0},
      {"A/B: \"x\" <1> | [page-number]", RenameVerdict::kUsable, 0},
      {"Exhibit\r\n[bates-number]", RenameVerdict::kInvalidCharacter, '\r'},
      {"[bates-number]\n", RenameVerdict::kInvalidCharacter, '\n'},
      {"[doc-number]\tx", RenameVerdict::kInvalidCharacter, '\t'},
  };
  for (const auto& c : cases) {
    TemplateCounters counters;
    StampTemplate parsed;
    parsed.Parse(c.text, counters);
    // Judged as page labels, file-name characters such as "/", ":" and "|" pass and only control
    // characters fail, the first one found being reported.
    const RenameCheck check = parsed.CheckRenameTemplate(RenameTarget::kPageLabels);
    EXPECT_EQ(check.verdict, c.verdict) << c.text;
    EXPECT_EQ(check.character, c.character) << c.text;
  }
}

TEST(FileNames, DirectoryAndJoinUseOneSlash) {
  EXPECT_EQ(DirectoryOf(L"/docs/a.pdf"), L"/docs");
  EXPECT_EQ(DirectoryOf(L"a.pdf"), L"");
  // JoinPath leaves exactly one slash between folder and name whatever slashes each brings; an
  // empty folder gives the name alone, and an empty name gives the folder alone.
  EXPECT_EQ(JoinPath(L"/docs", L"b.pdf"), L"/docs/b.pdf");
  EXPECT_EQ(JoinPath(L"/docs/", L"/b.pdf"), L"/docs/b.pdf");
  EXPECT_EQ(JoinPath(L"/docs/", L"b.pdf"), L"/docs/b.pdf");
  EXPECT_EQ(JoinPath(L"", L"b.pdf"), L"b.pdf");
  EXPECT_EQ(JoinPath(L"/docs", L""), L"/docs");
}

}  // namespace
}  // namespace deskmill
