/*
 * Checks the small conversions used to talk to a pagemill server: fresh GUID text, paths carried
 * as UTF-16 units in OsString, the table of standard fonts with the request that hands them to a
 * server, and the length-prefixed frame that carries each message. Each test builds a value and
 * compares it with the exact text or bytes expected.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "deskmill/src/core/pool/guid_text.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/server_fonts.h"
#include "deskmill/src/core/pool/server_frames.h"

namespace deskmill {
namespace {

TEST(NewGuidText, IsARandomGuidInRegistryFormWithoutBraces) {
  // Uppercase hex in 8-4-4-4-12 groups, where the fixed 4 and the [89AB] are the version and
  // variant digits of a random GUID. A hundred distinct results show that calls do not repeat.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string guid = NewGuidText();
    EXPECT_TRUE(std::regex_match(guid, form)) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(OsStringText, PathsTravelAsUtf16CodeUnits) {
  // "/Ü/✓/📄": one unit each for Ü and ✓, a surrogate pair for the emoji.
  const numbrell::OsString os_string = OsStringFromUtf8("/\xC3\x9C/\xE2\x9C\x93/\xF0\x9F\x93\x84");
  EXPECT_EQ(std::vector<std::uint32_t>(os_string.chars().begin(), os_string.chars().end()),
            (std::vector<std::uint32_t>{'/', 0xDC, '/', 0x2713, '/', 0xD83D, 0xDCC4}));
  EXPECT_EQ(WideFromOsString(os_string), L"/\u00DC/\u2713/\U0001F4C4");
  EXPECT_EQ(WideFromOsString(numbrell::OsString()), L"");
}

TEST(OsStringText, ElementsAreNarrowedAndALoneSurrogateIsReplaced) {
  numbrell::OsString os_string;
  // An element wider than 16 bits keeps only its low unit, so 0x10041 becomes 'A', and the
  // unpaired high surrogate 0xD800 must come out as U+FFFD.
  for (const std::uint32_t element : {0x10041u, 0xD800u, 0x42u}) os_string.add_chars(element);
  const std::wstring wide = WideFromOsString(os_string);
  EXPECT_EQ(wide.front(), L'A');
  EXPECT_EQ(wide.back(), L'B');
  EXPECT_EQ(wide.find(L'\xD800'), std::wstring::npos);
  EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos);
}

TEST(ServerFonts, TheTwelveStandardFontsMapToLiberationFiles) {
  const std::vector<StandardFontFile> fonts = FindStandardFontFiles();
  ASSERT_EQ(fonts.size(), 12u);
  for (const StandardFontFile& font : fonts) {
    EXPECT_TRUE(std::filesystem::is_regular_file(font.file)) << font.name;
    EXPECT_EQ(font.file.extension(), ".ttf");
    EXPECT_TRUE(font.file.filename().string().starts_with("Liberation")) << font.file;
  }
  const auto file_of = [&fonts](const std::string& name) {
    for (const StandardFontFile& font : fonts)
      if (font.name == name) return font.file.filename().string();
    return std::string();
  };
  EXPECT_EQ(file_of("Helvetica"), "LiberationSans-Regular.ttf");
  EXPECT_EQ(file_of("Times-BoldItalic"), "LiberationSerif-BoldItalic.ttf");
  EXPECT_EQ(file_of("Courier-Oblique"), "LiberationMono-Italic.ttf");

  const numbrell::RequestWrapper request = InitializeFontsRequest(fonts);
  EXPECT_EQ(request.uri(), "/nbl/initialize_fonts");
  EXPECT_EQ(request.id(), "");
  EXPECT_EQ(request.initialize_fonts().ttc_path_size(), 0);
  EXPECT_EQ(request.initialize_fonts().ttf_path().size(), 12u);
  // This takes fonts[4] to be Helvetica, so it also pins the order in which FindStandardFontFiles
  // returns the fonts.
  EXPECT_EQ(WideFromOsString(request.initialize_fonts().ttf_path().at("Helvetica")), fonts[4].file.wstring());
}

TEST(ServerFrames, AFrameIsTheBigEndianLengthAndTheMessageInOneBuffer) {
  numbrell::RequestWrapper request;
  // A 300-character uri makes the body longer than 255 bytes, so its length fills two prefix bytes
  // and the expected prefix shows the most significant byte comes first. An empty request gives
  // four zero bytes and no body.
  request.set_uri(std::string(300, 'u'));
  const std::string frame = FrameBytes(request);
  const std::string body = request.SerializeAsString();
  ASSERT_EQ(frame.size(), 4 + body.size());
  EXPECT_EQ(frame.substr(0, 4), std::string("\x00\x00\x01\x2F", 4));
  EXPECT_EQ(frame.substr(4), body);
  EXPECT_EQ(FrameBytes(numbrell::RequestWrapper()), std::string(4, '\0'));
}

}  // namespace
}  // namespace deskmill
