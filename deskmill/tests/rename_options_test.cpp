/*
 * Checks the rename options a StampTemplate offers once it has parsed a Bates template. Page
 * options come from PageRenameOptions, and document options come from DocumentRenameOptions, which
 * also takes the counters that Parse filled. Each helper parses into a fresh TemplateCounters and
 * StampTemplate, so no case sees another's state. An option is a numbered pair whose second member
 * is its template text; the last test parses one option back as a rename template and renders it
 * for a document.
 */
#include <gtest/gtest.h>

#include "deskmill/src/core/templates/stamp_template.h"

namespace deskmill {
namespace {

// Parse must run before the options are asked for; the counters it fills are not passed on, since
// PageRenameOptions takes none.
std::vector<RenameOption> PageOptionsOf(std::string_view text) {
  TemplateCounters counters;
  StampTemplate bates;
  bates.Parse(text, counters);
  return bates.PageRenameOptions();
}

// Same steps as PageOptionsOf, except that the counters Parse filled go on to
// DocumentRenameOptions.
std::vector<RenameOption> DocumentOptionsOf(std::string_view text) {
  TemplateCounters counters;
  StampTemplate bates;
  bates.Parse(text, counters);
  return bates.DocumentRenameOptions(counters);
}

// The number ABC-000123 sits on a middle line padded with spaces, between CRLF breaks; page option
// 3 and document option 7 below expect the three lines joined on one line.
constexpr std::string_view kLetterhead = "Smith Corp.\r\n  ABC-000123  \r\nConfidential";

TEST(RenameOptions, PageOptionsOfABatesNumberOnItsOwnLine) {
  const std::vector<RenameOption> expected = {
      {1, "000123"}, {2, "ABC-000123"}, {3, "Smith Corp. ABC-000123   Confidential"}};
  EXPECT_EQ(PageOptionsOf(kLetterhead), expected);
}

TEST(RenameOptions, PageOptionsWithoutABatesNumber) {
  const std::vector<RenameOption> by_page = {{3, "Page [page-number] of [page-count]"}};
  EXPECT_EQ(PageOptionsOf("Draft\n  Page [page-number] of [page-count] \n"), by_page);
  const std::vector<RenameOption> fallback = {{3, "[bates-number]"}};
  // The digits 000001 are in the text, yet a template opening with [no-bates-number] gets only the
  // [bates-number] fallback.
  EXPECT_EQ(PageOptionsOf("[no-bates-number]Draft 000001"), fallback);
}

// The found 000123 becomes a [first-bates:000123] code that keeps its six-digit width, and the
// even options add -[last-bates:000124] for a range. Options 3 and 4 keep the ABC- prefix, 5 and 6
// put the number first and the prefix's line after it, and 7 is the whole text.
TEST(RenameOptions, DocumentOptionsCarryTheWidthAndTheLine) {
  const std::string first = "[no-bates-number][first-bates:000123]";
  const std::string range = first + "-[last-bates:000124]";
  const std::vector<RenameOption> expected = {
      {1, first},
      {2, range},
      {3, "ABC-" + first},
      {4, "ABC-" + range},
      {5, first + " ABC- "},
      {6, range + " ABC- "},
      {7, "Smith Corp. ABC-000123   Confidential"},
  };
  EXPECT_EQ(DocumentOptionsOf(kLetterhead), expected);
}

// The colon, slash and angle brackets are dropped around the codes, and the codes stay whole;
// option 3 keeps the number where it stood, while option 5 moves it to the front.
TEST(RenameOptions, DocumentOptionsDropCharactersNoFileNameMayHold) {
  const std::string first = "[no-bates-number][first-bates:0001]";
  const std::vector<RenameOption> options = DocumentOptionsOf("Exhibit: A/[bates-number:0001] <[doc-number:07]>");
  ASSERT_EQ(options.size(), 7u);
  EXPECT_EQ(options[2], RenameOption(3, "Exhibit A" + first + " [doc-number:07]"));
  EXPECT_EQ(options[4], RenameOption(5, first + " Exhibit A [doc-number:07]"));
}

// Codes side by side keep their text whole and the characters between them are
// cleaned, however many codes the line holds.
TEST(RenameOptions, DocumentOptionsKeepEveryCodeOfALineOfManyCodes) {
  const std::string first = "[no-bates-number][first-bates:01]";
  const std::vector<RenameOption> options =
      DocumentOptionsOf("[doc-count]:[page-count]|A [bates-number:01] [file-name]<[doc-number]>");
  ASSERT_EQ(options.size(), 7u);
  EXPECT_EQ(options[2], RenameOption(3, "[doc-count][page-count]A " + first + " [file-name][doc-number]"));

  // Two thousand codes joined by colons check that the cleaning keeps every code and drops every
  // colon, however long the line.
  std::string codes;
  for (int i = 0; i < 2000; ++i) codes += "[page-count]:";
  const std::vector<RenameOption> many = DocumentOptionsOf("[bates-number:01] " + codes);
  ASSERT_EQ(many.size(), 5u);
  std::string cleaned;
  for (int i = 0; i < 2000; ++i) cleaned += "[page-count]";
  EXPECT_EQ(many[2], RenameOption(3, first + " " + cleaned));
}

// Without a Bates number, document option 7 alone is offered: the trimmed line that holds
// [file-name], or the [first-number]-[last-number] fallback when no such line exists.
TEST(RenameOptions, DocumentOptionsWithoutABatesNumber) {
  const std::vector<RenameOption> by_name = {{7, "[file-name] stamped"}};
  EXPECT_EQ(DocumentOptionsOf("Draft 000123 [no-bates-number]\n [file-name] stamped\n"), by_name);
  const std::vector<RenameOption> fallback = {{7, "[first-number]-[last-number]"}};
  EXPECT_EQ(DocumentOptionsOf("Draft"), fallback);
}

// An offered option, parsed as a rename template, names every document after its own
// numbers, and the digits of the surrounding text stay literal.
TEST(RenameOptions, ADocumentOptionRendersEachDocumentsRange) {
  // Option 4 is parsed back as a rename template and rendered for one document. The output
  // 000130-000137 keeps the six-digit width taken from 000123, and the 2021 in "Case 2021" stays
  // as typed.
  const std::vector<RenameOption> options = DocumentOptionsOf("Case 2021 ABC-000123");
  const std::string& option = options.at(3).second;
  TemplateCounters scratch;
  StampTemplate rename;
  rename.Parse(option, scratch);
  EXPECT_EQ(rename.CheckRenameTemplate().verdict, RenameVerdict::kUsable);
  TemplateCounters document;
  document.StartDocument("/cases/brief.pdf", 130, 8, 4);
  EXPECT_EQ(rename.Render(document), "Case 2021 ABC-000130-000137");
}

}  // namespace
}  // namespace deskmill
