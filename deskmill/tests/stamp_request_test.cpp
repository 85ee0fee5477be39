/*
 * Checks the request that BuildStampRequest builds for one document. It covers the file path
 * carried as UTF-16 units, the font name chosen by index, each page's stamp spec, the mapping from
 * location codes to protocol locations, and the size limit that refuses a request before it grows
 * past what the server reads. A refused document still uses up the Bates numbers it was counted
 * with, so the next document continues after them.
 */
#include "deskmill/src/core/runs/stamp_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/tests/plain_stamp_settings.h"
#include "deskmill/tests/sent_stamp_request.h"

namespace deskmill {
namespace {

using testing::PlainStampSettings;
using testing::SentRequest;
using testing::TextsOf;

TEST(StampRequest, RequestCarriesPathFontAndStampSettings) {
  StampJob::Settings settings = PlainStampSettings("ABC-000041");
  settings.font_index = 5;
  settings.font_size_in_points = 10.5;
  settings.distance_in_points = 0.3 * 72;
  settings.dodge = true;
  settings.location_code = kTopRight;
  StampJob job(settings);
  const numbrell::StampRequest request = SentRequest(job, L"/docs/\u00e9 \U0001F4C4.pdf", 2);

  // The path travels as UTF-16 units: é is the single unit 0xE9, and the character above U+FFFF
  // becomes the surrogate pair 0xD83D 0xDCC4.
  const std::vector<std::uint32_t> units(request.file_path().chars().begin(), request.file_path().chars().end());
  const std::vector<std::uint32_t> expected_units = {'/', 'd', 'o', 'c', 's', '/', 0xE9, ' ', 0xD83D, 0xDCC4,
                                                     '.', 'p', 'd', 'f'};
  EXPECT_EQ(units, expected_units);
  EXPECT_EQ(request.font(), "Helvetica-Bold");
  ASSERT_EQ(request.stamp_specs_size(), 2);
  for (const numbrell::StampSpec& spec : request.stamp_specs()) {
    EXPECT_EQ(spec.location(), numbrell::TopRight);
    EXPECT_FLOAT_EQ(spec.font_size_in_points(), 10.5F);
    // Sizes are carried as float, so the double 0.3 * 72 is compared after the same narrowing.
    EXPECT_FLOAT_EQ(spec.distance_in_points(), static_cast<float>(0.3 * 72));
    EXPECT_TRUE(spec.dodge());
  }
  // A bare digit run with no code becomes the Bates number, keeping its "ABC-" prefix and its
  // six-digit width.
  EXPECT_EQ(TextsOf(request), (std::vector<std::string>{"ABC-000041", "ABC-000042"}));
  EXPECT_EQ(request.tolk_bates_num_begin(), "000041");
  EXPECT_EQ(request.tolk_bates_num_end(), "000042");
  EXPECT_EQ(request.page_labels_size(), 0);
}

TEST(StampRequest, LocationCodesMapToTheProtocolLocations) {
  const std::pair<int, numbrell::Location> cases[] = {
      {kTopLeft, numbrell::TopLeft},         {kTopCenter, numbrell::TopCenter},
      {kTopRight, numbrell::TopRight},       {kBottomLeft, numbrell::BottomLeft},
      {kBottomCenter, numbrell::BottomCenter}, {kBottomRight, numbrell::BottomRight},
      {0, numbrell::BottomCenter},           {7, numbrell::BottomCenter}, {-1, numbrell::BottomCenter},
  };
  for (const auto& [code, location] : cases) EXPECT_EQ(LocationOfCode(code), location) << code;
}

// A page tree may claim two billion pages in a file of a few hundred bytes, and the
// server counts them so: the request stops growing at the largest frame the server
// reads, the document fails alone and uses up the numbers it was counted with.
TEST(StampRequest, ARequestThatWouldPassTheFrameLimitIsRefusedBeforeItGrowsPastIt) {
  StampJob::Settings settings = PlainStampSettings("ACME-[bates-number:000001] ([page-number] of [page-count])");
  settings.page_rename_template = "ACME-[bates-number:000001]";
  StampJob claimed(settings);
  numbrell::RequestWrapper wrapper;
  try {
    // The claimed count of 2,000,000,000 pages is refused with a message naming it, and the
    // wrapper is left with no stamp.
    BuildStampRequest(claimed, L"/docs/liar.pdf", 2'000'000'000, wrapper);
    FAIL() << "the request was built";
  } catch (const StampRequestTooLargeError& error) {
    EXPECT_NE(std::string(error.what()).find("counts 2000000000 pages"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(wrapper.has_stamp());
  // The next document starts at 2000000001, so the refused one used up numbers 1 through
  // 2,000,000,000; that number outgrows the six-digit width.
  EXPECT_EQ(TextsOf(SentRequest(claimed, L"/docs/next.pdf", 1)), std::vector<std::string>{"ACME-2000000001 (1 of 1)"});

  // Long texts reach the limit with few pages; a request just under it is built whole.
  const std::string long_text = "[bates-number] " + std::string(9985, 'x');
  StampJob fits(PlainStampSettings(long_text));
  EXPECT_EQ(SentRequest(fits, L"a.pdf", 6000).stamp_specs_size(), 6000);
  StampJob too_long(PlainStampSettings(long_text));
  EXPECT_THROW(BuildStampRequest(too_long, L"a.pdf", 7000, wrapper), StampRequestTooLargeError);
}

}  // namespace
}  // namespace deskmill
