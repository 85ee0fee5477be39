/*
 * Checks, over a hundred calls, that TempFileName gives the prefix, then one to eight lower-case
 * hex digits with no leading zero (a lone 0 allowed), then the suffix.
 */
#include "deskmill/src/core/storage/temp_file_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

TEST(TempFileName, PrefixThenARandom32BitNumberInLowerHexWithoutLeadingZeros) {
  const std::regex form("NumbrellLabels_(0|[1-9a-f][0-9a-f]{0,7})\\.pdf");
  for (int i = 0; i < 100; ++i) {
    const std::filesystem::path path(WideToUtf8(TempFileName(L"NumbrellLabels_", L".pdf")));
    EXPECT_TRUE(std::regex_match(path.filename().string(), form)) << path;
  }
}

}  // namespace
}  // namespace deskmill
