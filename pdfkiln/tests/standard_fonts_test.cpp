/*
 * Tests the metrics that standard_font_metrics gives for the accepted PDF font names. For the six
 * proportional Times and Helvetica fonts it checks widths and kerning of sampled codes, and the
 * count and range of nonzero pairs over all 65,536 ordered code pairs. It also checks that oblique
 * Helvetica uses the upright tables, that Courier has a fixed 600 width and no pairs, and the
 * error text for names that are refused. Expected values are tables with one column per font in
 * kProportional's order, and each loop tags failures with the font name and code.
 */
#include "pdfkiln/src/pdf/standard_fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pdfkiln::pdf {
namespace {

// Calls value() straight away, so it is only used with names the tests expect to be accepted.
StandardFontMetrics metrics(const char* name) { return standard_font_metrics(name).value(); }

constexpr std::array<const char*, 6> kProportional = {"Times-Roman", "Times-Bold",  "Times-Italic",
                                                      "Times-BoldItalic", "Helvetica", "Helvetica-Bold"};

struct WidthRow {
  std::uint8_t code;
  std::array<int, 6> widths;  // in the order of kProportional
};

// Several rows pair a code with its base form: 0x41 and 0xC4 expect the same six widths, as do
// 0x61 and 0xE4, and 0x20 and 0xA0. The four rows under the comment fix what is answered for codes
// that are never written.
TEST(StandardFontMetrics, WidthsOfTellingCodes) {
  const WidthRow rows[] = {
      {0x20, {250, 250, 250, 250, 278, 278}},     {0x27, {180, 278, 214, 278, 191, 238}},
      {0x41, {722, 722, 611, 667, 667, 722}},     {0x61, {444, 500, 500, 500, 556, 556}},
      {0x40, {921, 930, 920, 832, 1015, 975}},    {0x88, {333, 333, 333, 333, 333, 333}},
      {0x95, {350, 350, 350, 350, 350, 350}},     {0x99, {980, 1000, 980, 1000, 1000, 1000}},
      {0x80, {500, 500, 500, 500, 556, 556}},     {0xB2, {300, 300, 300, 300, 333, 333}},
      {0xE4, {444, 500, 500, 500, 556, 556}},     {0xC4, {722, 722, 611, 667, 667, 722}},
      {0xAD, {333, 333, 333, 333, 333, 333}},     {0xA0, {250, 250, 250, 250, 278, 278}},
      // The controls and the codes WinAnsiEncoding leaves undefined are never written.
      {0x00, {518, 540, 515, 525, 544, 564}},     {0x7F, {518, 540, 515, 525, 544, 564}},
      {0x81, {518, 540, 515, 525, 544, 564}},     {0x3F, {444, 500, 500, 500, 556, 611}},
  };
  for (const WidthRow& row : rows)
    for (std::size_t font = 0; font < kProportional.size(); ++font)
      EXPECT_EQ(metrics(kProportional[font]).width(row.code), row.widths[font])
          << kProportional[font] << " code " << int(row.code);
}

struct PairRow {
  std::uint8_t left, right;
  std::array<int, 6> values;
};

// 'A','V', 0xC1,'V' and 0xC4,'V' expect the same values, as do ' ','A' and 0xA0,'A'. The '?' rows
// check that a pair missing from a table answers 0 in both orders.
TEST(StandardFontMetrics, KerningOfTellingPairs) {
  const PairRow rows[] = {
      {'A', 'V', {-135, -145, -105, -95, -70, -80}},      {'A', 'T', {-111, -95, -37, -55, -120, -90}},
      {'A', 'y', {-92, -74, -55, -74, -40, -30}},         {'L', 'T', {-92, -92, -20, -18, -110, -90}},
      {'T', 'o', {-80, -92, -92, -95, -120, -80}},        {'Y', 'o', {-110, -111, -92, -111, -140, -100}},
      {'P', '.', {-111, -110, -135, -129, -180, -120}},   {'f', 'f', {-25, 0, -18, -18, 0, 0}},
      {0x92, 's', {-55, -37, -40, -74, -50, -60}},        {' ', 'A', {-55, -55, -18, -37, 0, 0}},
      {0xA0, 'A', {-55, -55, -18, -37, 0, 0}},            {0xC1, 'V', {-135, -145, -105, -95, -70, -80}},
      {0xC4, 'V', {-135, -145, -105, -95, -70, -80}},
      {'?', 'A', {0, 0, 0, 0, 0, 0}},                     {'A', '?', {0, 0, 0, 0, 0, 0}},
  };
  for (const PairRow& row : rows)
    for (std::size_t font = 0; font < kProportional.size(); ++font)
      EXPECT_EQ(metrics(kProportional[font]).kerning(row.left, row.right), row.values[font])
          << kProportional[font] << " pair " << int(row.left) << "," << int(row.right);
}

// min and max start at 0, so a font without pairs reports 0, 0, 0.
struct PairStats {
  int count = 0;
  int min = 0;
  int max = 0;
};

// Walks all 256×256 ordered pairs and skips zeros, so count is the number of nonzero kerning
// answers, not the number of sampled rows.
PairStats pair_stats(const StandardFontMetrics& m) {
  PairStats stats;
  for (int left = 0; left < 256; ++left)
    for (int right = 0; right < 256; ++right) {
      const int value = m.kerning(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right));
      if (value == 0) continue;
      ++stats.count;
      stats.min = std::min(stats.min, value);
      stats.max = std::max(stats.max, value);
    }
  return stats;
}

// The count pins the whole table, so one pair added to a font or dropped from it changes the
// result, even where no sampled pair covers it.
TEST(StandardFontMetrics, PairCountsAndRanges) {
  const struct {
    const char* font;
    int count, min, max;
  } rows[] = {
      {"Times-Roman", 1019, -135, 55},  {"Times-Bold", 1080, -145, 55},  {"Times-Italic", 1048, -140, 92},
      {"Times-BoldItalic", 1012, -129, 55}, {"Helvetica", 1302, -180, 60}, {"Helvetica-Bold", 1180, -140, 30},
  };
  for (const auto& row : rows) {
    const PairStats stats = pair_stats(metrics(row.font));
    EXPECT_EQ(stats.count, row.count) << row.font;
    EXPECT_EQ(stats.min, row.min) << row.font;
    EXPECT_EQ(stats.max, row.max) << row.font;
  }
}

TEST(StandardFontMetrics, NoPairInvolvesUnmappedCodes) {
  const StandardFontMetrics helvetica = metrics("Helvetica");
  // Each code is tried as the left and as the right member against all 256 others, which makes
  // 9×256×2 checks.
  for (const int unmapped : {0x00, 0x17, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
    for (int other = 0; other < 256; ++other) {
      EXPECT_EQ(helvetica.kerning(static_cast<std::uint8_t>(unmapped), static_cast<std::uint8_t>(other)), 0);
      EXPECT_EQ(helvetica.kerning(static_cast<std::uint8_t>(other), static_cast<std::uint8_t>(unmapped)), 0);
    }
}

TEST(StandardFontMetrics, ObliqueHelveticaSharesUprightTables) {
  const std::pair<const char*, const char*> twins[] = {{"Helvetica-Oblique", "Helvetica"},
                                                        {"Helvetica-BoldOblique", "Helvetica-Bold"}};
  for (const auto& [oblique, upright] : twins) {
    const StandardFontMetrics a = metrics(oblique);
    const StandardFontMetrics b = metrics(upright);
    for (int left = 0; left < 256; ++left) {
      const auto l = static_cast<std::uint8_t>(left);
      // ASSERT stops at the first difference, so one wrong table gives one failure instead of
      // thousands.
      ASSERT_EQ(a.width(l), b.width(l));
      for (int right = 0; right < 256; ++right)
        ASSERT_EQ(a.kerning(l, static_cast<std::uint8_t>(right)), b.kerning(l, static_cast<std::uint8_t>(right)));
    }
  }
}

TEST(StandardFontMetrics, CourierIsFixedPitchWithoutKerning) {
  for (const char* name : {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}) {
    const StandardFontMetrics courier = metrics(name);
    // The samples include the control code 0x00 and the top code 0xFF, not only letters.
    for (const std::uint8_t code : {0x00, 0x41, 0xFF}) EXPECT_EQ(courier.width(code), 600) << name;
    EXPECT_EQ(pair_stats(courier).count, 0) << name;
  }
}

TEST(StandardFontMetrics, RejectsOtherNamesWithTheirOwnText) {
  // Matching is exact: lowercase, a trailing space, a bare family name and the empty string are
  // all refused, and so are Symbol and ZapfDingbats. Each error text starts with the name exactly
  // as it was passed.
  for (const char* name : {"helvetica", "Helvetica ", "Times", "Symbol", "ZapfDingbats", ""}) {
    const auto result = standard_font_metrics(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(describe_error(result.error()), std::string(name) + " is not one of the 14 predefined PDF fonts.");
  }
}

}  // namespace
}  // namespace pdfkiln::pdf
