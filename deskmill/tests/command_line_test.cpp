/*
 * Tests of CommandLineParser and LeadingDecimal: a table feeds whole parameter lists to Parse and
 * checks the action, page count and file name it settles on; another drives ParseParam one
 * parameter at a time with its two flags; the last checks that LeadingDecimal reads a leading
 * integer the way the C library does.
 */
#include "deskmill/src/core/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deskmill {
namespace {

// Action 1 is what a stamp switch gives, 2 an undo switch and 0 no switch. Switches start with /
// or - in any letter case, and a later one replaces an earlier one. The pagecount value is read as
// LeadingDecimal reads it: "abc" gives 0, "  -7x" gives -7, and too many digits clamp to
// 2147483647. Only the first plain parameter becomes the file. A slash followed by more path is a
// file, not a switch.
TEST(CommandLineParser, TableOfStarts) {
  const struct {
    std::vector<std::string> args;
    std::int32_t action;
    std::int32_t page_count;
    std::string file;
  } cases[] = {
      {{"/stamp", "/pagecount", "12", "/home/u/docs/a.pdf"}, 1, 12, "/home/u/docs/a.pdf"},
      {{"-undo", "b.pdf"}, 2, 0, "b.pdf"},
      {{"-STAMP", "c.pdf"}, 1, 0, "c.pdf"},
      {{"/Undo", "/stamp", "c.pdf"}, 1, 0, "c.pdf"},  // the later switch wins
      {{"list.nbl4"}, 0, 0, "list.nbl4"},
      {{"a.pdf", "-pagecount"}, 0, 0, "a.pdf"},      // pagecount as the last parameter
      {{"-pagecount", "abc", "a.pdf"}, 0, 0, "a.pdf"},
      {{"-pagecount", "  -7x", "a.pdf"}, 0, -7, "a.pdf"},
      {{"-pagecount", "99999999999", "a.pdf"}, 0, 2147483647, "a.pdf"},
      {{"first.pdf", "second.pdf"}, 0, 0, "first.pdf"},
      {{"-verbose", "a.pdf"}, 0, 0, "a.pdf"},        // a switch of nobody's is left alone
      {{"/stamped/a.pdf"}, 0, 0, "/stamped/a.pdf"},  // an absolute path is no switch
      {{"/undo/b.pdf"}, 0, 0, "/undo/b.pdf"},
      {{"-", "/"}, 0, 0, "-"},
      {{}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    CommandLineParser parser;
    parser.Parse(c.args);
    // Each failure is labelled with the case's first argument, so the failing row of the table can
    // be found.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front() + " ...";
    EXPECT_EQ(parser.action(), c.action) << shown;
    EXPECT_EQ(parser.page_count(), c.page_count) << shown;
    EXPECT_EQ(parser.file_name(), c.file) << shown;
  }
}

TEST(CommandLineParser, PageCountIsTakenByTheNextPlainParameterOnly) {
  CommandLineParser parser;
  // The pending page count is not taken by the stamp switch that follows, but by "30", the first
  // plain parameter; "40" then becomes the file name.
  parser.ParseParam("pagecount", true, false);
  parser.ParseParam("stamp", true, false);
  parser.ParseParam("30", false, false);
  parser.ParseParam("40", false, true);
  EXPECT_EQ(parser.page_count(), 30);
  EXPECT_EQ(parser.action(), CommandLineParser::kStamp);
  EXPECT_EQ(parser.file_name(), "40");
}

// Leading blanks and one sign are skipped, and reading stops at the first non-digit. Values beyond
// the int32 range clamp to its limits. Empty text and a sign followed by a space both give 0.
TEST(LeadingDecimal, ReadsLikeTheCLibrary) {
  EXPECT_EQ(LeadingDecimal("42"), 42);
  EXPECT_EQ(LeadingDecimal(" \t+8pages"), 8);
  // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit in an int.
  EXPECT_EQ(LeadingDecimal("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(LeadingDecimal("-99999999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(LeadingDecimal(""), 0);
  EXPECT_EQ(LeadingDecimal("- 5"), 0);
}

}  // namespace
}  // namespace deskmill
