/*
 * Tests TemplateCounters: what Reset leaves, how StartDocument, AdvancePage and AdvanceDocument
 * move the numbers, and that steps that would pass the largest int64 throw CounterOverflowError.
 */
#include "deskmill/src/core/templates/template_counters.h"

#include <gtest/gtest.h>

#include <limits>

namespace deskmill {
namespace {

constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();

TEST(TemplateCounters, ResetGivesOnesAndTwoForTheLast) {
  TemplateCounters counters;
  counters.Set(kPageCount, 9);
  counters.SetFileName("x");
  counters.Reset();
  for (int kind = 0; kind < kLastBates; ++kind) EXPECT_EQ(counters.Get(kind), 1) << kind;
  EXPECT_EQ(counters.Get(kLastBates), 2);
  EXPECT_EQ(counters.fileName(), "");
}

TEST(TemplateCounters, DocumentsAndPagesMoveTheirNumbers) {
  TemplateCounters counters;
  counters.Set(kBatesCount, 77);
  // The arguments are the name, first Bates number, page count and document number; the file name
  // keeps only its last component, without the extension, and kBatesCount set before is untouched.
  counters.StartDocument("/cases/2024/Exhibit \xC3\xA9.PDF", 100, 10, 3);
  EXPECT_EQ(counters.Get(kBatesNumber), 100);
  EXPECT_EQ(counters.Get(kFirstBates), 100);
  // The last Bates number is first plus pages minus one: 100 + 10 - 1 = 109.
  EXPECT_EQ(counters.Get(kLastBates), 109);
  EXPECT_EQ(counters.Get(kPageNumber), 1);
  EXPECT_EQ(counters.Get(kPageCount), 10);
  EXPECT_EQ(counters.Get(kDocNumber), 3);
  EXPECT_EQ(counters.Get(kBatesCount), 77);
  EXPECT_EQ(counters.fileName(), "Exhibit \xC3\xA9");
  counters.AdvancePage();
  EXPECT_EQ(counters.Get(kBatesNumber), 101);
  EXPECT_EQ(counters.Get(kPageNumber), 2);
  counters.AdvanceDocument();
  EXPECT_EQ(counters.Get(kDocNumber), 4);
  counters.StartDocument("empty.pdf", 0, 0, 1);
  // With no pages the same sum gives 0 + 0 - 1 = -1.
  EXPECT_EQ(counters.Get(kLastBates), -1);
}

TEST(TemplateCounters, NumbersNeverWrapPastTheLargest) {
  TemplateCounters counters;
  // Three pages from kLargest - 1 would end at kLargest + 1, so this throws; two pages end exactly
  // at kLargest.
  EXPECT_THROW(counters.StartDocument("a.pdf", kLargest - 1, 3, 1), CounterOverflowError);
  counters.StartDocument("a.pdf", kLargest - 1, 2, 1);
  EXPECT_EQ(counters.Get(kLastBates), kLargest);
  counters.AdvancePage();
  try {
    counters.AdvancePage();
    FAIL() << "no overflow reported";
  } catch (const CounterOverflowError& error) {
    EXPECT_STREQ(error.what(), "The Bates number would pass the largest possible number, 9223372036854775807.");
  }
  // The failed advance left both the Bates and the page number where they were.
  EXPECT_EQ(counters.Get(kBatesNumber), kLargest);
  EXPECT_EQ(counters.Get(kPageNumber), 2);
  counters.Set(kDocNumber, kLargest);
  EXPECT_THROW(counters.AdvanceDocument(), CounterOverflowError);
}

}  // namespace
}  // namespace deskmill
