/*
 * Tests the fixed texts and small helpers that records.h gives to the stamp and undo code. The
 * undo marker must be two '%' comment lines, each holding 64 base64 characters. A local time with
 * its UTC offset must become stamp date text, and then the PDF "D:" date. The stamp font's
 * resource name must be the random text with a prefix.
 */
#include "pagemill/src/common/records.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace pagemill::common {
namespace {

TEST(UndoMarker, IsTwoCommentLinesOfBase64) {
  const std::string_view marker = UndoMarker::kText;
  // 133 bytes are three line ends, two '%' signs and two runs of 64 characters: 1+1+64+1+1+64+1.
  ASSERT_EQ(marker.size(), 133u);
  EXPECT_EQ(marker[0], '\n');
  EXPECT_EQ(marker[1], '%');
  EXPECT_EQ(marker[66], '\n');
  EXPECT_EQ(marker[67], '%');
  EXPECT_EQ(marker[132], '\n');
  const std::regex base64("[A-Za-z0-9+/]{64}");
  EXPECT_TRUE(std::regex_match(std::string(marker.substr(2, 64)), base64));
  EXPECT_TRUE(std::regex_match(std::string(marker.substr(68, 64)), base64));
  EXPECT_EQ(UndoMarker::bytes().size(), 133u);
  EXPECT_EQ(UndoMarker::bytes()[1], '%');
}

// Fills only the fields the formatter reads; tm_gmtoff is the offset in seconds east of UTC, so
// -(9*3600+30*60) = -34200 must print as "-09'30".
std::tm local(int year, int month, int day, int hour, int minute, int second, long gmtoff) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_gmtoff = gmtoff;
  return tm;
}

TEST(StampDate, FormatsLocalTimeWithOffset) {
  struct Case {
    std::tm time;
    const char* expected;
  };
  const Case cases[] = {
      {local(2024, 3, 5, 14, 7, 9, 3600), "20240305140709+01'00"},
      {local(2024, 12, 31, 23, 59, 58, 0), "20241231235958+00'00"},
      {local(1999, 1, 2, 0, 0, 0, -5 * 3600), "19990102000000-05'00"},
      {local(2023, 7, 1, 8, 30, 0, 5 * 3600 + 45 * 60), "20230701083000+05'45"},
      {local(2023, 7, 1, 8, 30, 0, -(9 * 3600 + 30 * 60)), "20230701083000-09'30"},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp_date_text(c.time), c.expected);
  // pdf_date only puts "D:" in front of the stamp text and a closing apostrophe behind it.
  EXPECT_EQ(pdf_date("20240305140709+01'00"), "D:20240305140709+01'00'");
}

TEST(StampDate, NowHasThePdfDateShape) {
  const std::regex shape(R"(D:\d{14}[+-]\d\d'\d\d')");
  EXPECT_TRUE(std::regex_match(pdf_date(stamp_date_text_now()), shape));
}

TEST(StampFont, ResourceNameIsPrefixedRandomText) {
  // The random text is kept as it is, behind the fixed "NBL" prefix.
  EXPECT_EQ(stamp_font_resource_name("abc0123xyz"), "NBLabc0123xyz");
}

}  // namespace
}  // namespace pagemill::common
