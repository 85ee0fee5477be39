/*
 * Tests the decimal and integer field parsers, and BatesPageModel through a RecordingFeedback that
 * records each message, focus request and show the model makes. The parser cases fix what a field
 * accepts, also under user locales that write a comma. The page cases check that ValidatePage
 * refuses a bad field with one message and one focus request, and that a refusal keeps the last
 * accepted settings. They also check how a location index maps to a stamp code and alternation,
 * and how the JSON section saves, loads and rejects bad values.
 */
#include "deskmill/src/core/pages/bates_page_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>

#include "deskmill/src/core/app/field_exchange.h"
#include "deskmill/tests/recording_feedback.h"

namespace deskmill {
namespace {

using testing::RecordingFeedback;

// The distance range message; the font size range message, below, starts at 1 instead.
constexpr std::wstring_view kRangeMessage = L"Enter a number between 0 and 100.";
constexpr std::wstring_view kSizeRangeMessage = L"Enter a number between 1 and 100.";

TEST(FieldExchange, DecimalFieldsTakeAPointAndNothingElse) {
  struct Case {
    std::wstring_view text;
    std::optional<double> value;
  };
  // Accepted: surrounding whitespace, a sign, a point at either end and exponents. Refused:
  // commas, empty or blank text, nan, inf, hex, a bare exponent, inner spaces, a second point, a
  // lone sign or point, and the non-Latin character.
  const Case cases[] = {
      {L"0.2", 0.2},   {L" 100 ", 100},   {L"\t+7.5", 7.5}, {L"-0.5", -0.5}, {L".5", 0.5},
      {L"5.", 5},      {L"1e2", 100},     {L"0,2", {}},     {L"", {}},       {L" ", {}},
      {L"nan", {}},    {L"inf", {}},      {L"0x10", {}},    {L"1e", {}},     {L"2 3", {}},
      {L"1.2.3", {}},  {L"\u0661", {}},   {L"-", {}},       {L".", {}},
  };
  for (const Case& c : cases) {
    // Each wide character is narrowed to a char by value, which is enough for a readable trace of
    // the ASCII cases.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(ParseDecimalField(c.text), c.value);
  }
}

TEST(FieldExchange, IntegerFieldsTakeDigitsOnly) {
  struct Case {
    std::wstring_view text;
    std::optional<std::int64_t> value;
  };
  // Overflow saturates: twenty nines parse to INT64_MAX instead of failing. Anything other than an
  // optionally signed string of digits, even 1.0 or 1e3, is refused.
  const Case cases[] = {
      {L"1", 1},    {L" 0 ", 0}, {L"-3", -3}, {L"+4", 4},  {L"99999999999999999999", INT64_MAX},
      {L"1.0", {}}, {L"", {}},   {L"1e3", {}}, {L"12a", {}}, {L"-", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIntegerField(c.text), c.value);
  EXPECT_EQ(IntegerRangeMessage(1, 2000000000), L"Enter an integer between 1 and 2000000000.");
}

// The decimal mark stays a point even when the user's locale writes a comma.
TEST(FieldExchange, AUserLocaleWithACommaChangesNothing) {
  const char* const comma_locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
  // The current locale is copied into a string first, because the pointer setlocale returns can be
  // changed by the next call.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : comma_locales) {
    // A locale that the machine lacks makes setlocale return null and is skipped, so on some
    // machines this loop checks nothing.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    EXPECT_EQ(ParseDecimalField(L"0.2"), 0.2) << locale;
    EXPECT_EQ(ParseDecimalField(L"0,2"), std::nullopt) << locale;
    EXPECT_EQ(NumberRangeMessage(0, 100), kRangeMessage) << locale;
  }
  // The saved locale is restored so that later tests run under the same locale as before.
  std::setlocale(LC_ALL, previous.c_str());
}

class BatesPage : public ::testing::Test {
 protected:
  RecordingFeedback feedback_;
  BatesPageModel page_{feedback_};
};

TEST_F(BatesPage, DefaultsPassAndFillTheStampSettings) {
  ASSERT_TRUE(page_.ValidatePage());
  StampJob::Settings settings;
  page_.FillStampSettings(settings);
  EXPECT_EQ(settings.bates_template, "Tolliver vs. Tolliver\r\n000001");
  EXPECT_EQ(settings.location_code, 5) << "Top Left";
  EXPECT_FALSE(settings.alternate);
  EXPECT_DOUBLE_EQ(settings.distance_in_points, 0.2 * 72);
  EXPECT_EQ(settings.font_index, 0);
  EXPECT_DOUBLE_EQ(settings.font_size_in_points, 10);
  EXPECT_FALSE(settings.dodge);
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(BatesPage, NumberFieldsAreRefusedWithTheirMessageAndFocus) {
  struct Case {
    std::wstring distance;
    std::wstring font_size;
    std::optional<std::wstring_view> message;
    int focus;
  };
  // Both ends of each range pass (distance 0 and 100, size 1 and 100), while 0.99 and 100.5 fail.
  // A single comma gets a message built from the typed text; several commas or a unit get the
  // plain message. Text that parses as 1e400 is refused as out of range, unlike nan.
  const Case cases[] = {
      {L"0", L"100", {}, 0},
      {L"100", L"1", {}, 0},
      {L"0.2", L"0", kSizeRangeMessage, bates_controls::kFontSize},
      {L"0.2", L"0.99", kSizeRangeMessage, bates_controls::kFontSize},
      {L"0.2", L"-1", kSizeRangeMessage, bates_controls::kFontSize},
      {L"100.5", L"10", kRangeMessage, bates_controls::kDistance},
      {L"-0.1", L"10", kRangeMessage, bates_controls::kDistance},
      {L" 0,2", L"10", L"Enter a number. The decimal mark is a point: 0.2, not 0,2.", bates_controls::kDistance},
      {L"0.2", L"12,5", L"Enter a number. The decimal mark is a point: 12.5, not 12,5.", bates_controls::kFontSize},
      {L"1,000,5", L"10", kEnterANumber, bates_controls::kDistance},
      {L"0,2cm", L"10", kEnterANumber, bates_controls::kDistance},
      {L"", L"10", kEnterANumber, bates_controls::kDistance},
      {L"0.2", L"100.5", kSizeRangeMessage, bates_controls::kFontSize},
      {L"0.2", L"10pt", kEnterANumber, bates_controls::kFontSize},
      {L"nan", L"10", kEnterANumber, bates_controls::kDistance},
      {L"1e400", L"10", kRangeMessage, bates_controls::kDistance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.distance.begin(), c.distance.end()) + " / " +
                 std::string(c.font_size.begin(), c.font_size.end()));
    // A fresh model and recorder for each case, so messages and focus requests do not pile up
    // across cases.
    RecordingFeedback feedback;
    BatesPageModel page(feedback);
    page.fields().distance = c.distance;
    page.fields().font_size = c.font_size;
    // ValidatePage passes exactly when no message is expected.
    EXPECT_EQ(page.ValidatePage(), !c.message);
    if (c.message) {
      ASSERT_EQ(feedback.messages.size(), 1u);
      // Field errors carry an empty caption and a warning icon, unlike the empty template's
      // captioned message with no icon.
      EXPECT_EQ(feedback.messages[0], (PageMessage{std::wstring(*c.message), L"", MessageIcon::kWarning}));
      EXPECT_EQ(feedback.focused, std::vector<int>{c.focus});
    } else {
      EXPECT_TRUE(feedback.messages.empty());
    }
  }
}

TEST_F(BatesPage, AnEmptyTemplateIsRefusedButOneBlankIsNot) {
  page_.fields().number_text = L"";
  EXPECT_FALSE(page_.ValidatePage());
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0],
            (PageMessage{L"Please enter a starting bates number.", L"No Number", MessageIcon::kNone}));
  EXPECT_EQ(feedback_.focused, std::vector<int>{bates_controls::kNumberText});

  // The check is for empty text only: a single space passes and reaches the settings unchanged.
  page_.fields().number_text = L" ";
  EXPECT_TRUE(page_.ValidatePage());
  StampJob::Settings settings;
  page_.FillStampSettings(settings);
  EXPECT_EQ(settings.bates_template, " ");
}

// A refused page keeps what the last successful check took: the Run page reads only that.
TEST_F(BatesPage, ARefusalKeepsTheValuesLastTaken) {
  page_.fields().distance = L"1";
  page_.fields().number_text = L"A 000007";
  ASSERT_TRUE(page_.ValidatePage());
  page_.fields().distance = L"2";
  // A font size of 200 fails the check, so neither the distance 2 nor the template B is taken, and
  // 1 still gives 72 points.
  page_.fields().font_size = L"200";
  page_.fields().number_text = L"B 000009";
  EXPECT_FALSE(page_.ValidatePage());
  StampJob::Settings settings;
  page_.FillStampSettings(settings);
  EXPECT_DOUBLE_EQ(settings.distance_in_points, 72);
  EXPECT_EQ(settings.bates_template, "A 000007");
}

TEST_F(BatesPage, LocationsAndAlternating) {
  struct Case {
    int location;
    int code;
    bool alternate_enabled;
  };
  // Index to code: 0→5, 1→4, 2→6, 3→9, 4→8, 5→10. At indices 1 and 4 the settings lose alternation
  // even though the field stays true.
  const Case cases[] = {{0, 5, true}, {1, 4, false}, {2, 6, true}, {3, 9, true}, {4, 8, false}, {5, 10, true}};
  for (const Case& c : cases) {
    page_.fields().location = c.location;
    page_.fields().alternate = true;
    ASSERT_TRUE(page_.ValidatePage());
    EXPECT_EQ(page_.GetLocationCode(), c.code);
    EXPECT_EQ(page_.IsAlternateEnabled(), c.alternate_enabled);
    StampJob::Settings settings;
    page_.FillStampSettings(settings);
    EXPECT_EQ(settings.location_code, c.code);
    // Top Center keeps the check mark, but a centred stamp has no sides to exchange.
    EXPECT_EQ(settings.alternate, c.alternate_enabled) << c.location;
  }
}

TEST_F(BatesPage, TopCenterKeepsTheStoredAlternateChecked) {
  page_.fields().alternate = true;
  page_.fields().location = 1;
  nlohmann::json section;
  // Only the stamp settings drop alternation; the saved section keeps the user's check mark.
  page_.SaveState(section);
  EXPECT_EQ(section["DoAlternate"], true);
  EXPECT_EQ(section["Location"], 1);
}

TEST_F(BatesPage, SectionRoundTripsInTheFilesForm) {
  page_.fields() = {L"0.25", L"12.5", L"Smith\r\n[bates-number:000100]", true, true, 7, 5};
  nlohmann::json section;
  page_.SaveState(section);
  // Keys come out sorted, as nlohmann::json orders an object by default, and the distance and size
  // stay strings.
  EXPECT_EQ(section.dump(),
            R"({"Distance":"0.25","DoAlternate":true,"DoNumberDodge":true,"FontName":7,"FontSize":"12.5",)"
            R"("Location":5,"NumberText":"Smith\r\n[bates-number:000100]"})");

  RecordingFeedback feedback;
  BatesPageModel loaded(feedback);
  loaded.LoadState(section);
  EXPECT_EQ(loaded.fields().number_text, L"Smith\r\n[bates-number:000100]");
  EXPECT_EQ(loaded.fields().distance, L"0.25");
  EXPECT_EQ(loaded.fields().font, 7);
  EXPECT_EQ(loaded.fields().location, 5);
  EXPECT_TRUE(loaded.fields().dodge);
  // Loading shows the page once, and saving the loaded page gives back the same section.
  EXPECT_EQ(feedback.shown, 1);
  nlohmann::json again;
  loaded.SaveState(again);
  EXPECT_EQ(again, section);
}

// A file may hold anything: a list index the lists cannot show becomes their first item,
// typed values are checked like typed ones, and a faulty section keeps what loaded first.
TEST_F(BatesPage, AFileCannotSlipPastTheChecks) {
  nlohmann::json section = nlohmann::json::parse(
      R"({"Distance":"1e9","FontSize":"10","NumberText":"x","DoNumberDodge":false,"DoAlternate":false,)"
      R"("FontName":12,"Location":-3})");
  // FontName 12 and Location -3 fall outside their lists and load as 0. The distance 1e9 loads as
  // text and is refused only by ValidatePage, with the range message.
  page_.LoadState(section);
  EXPECT_EQ(page_.fields().font, 0);
  EXPECT_EQ(page_.fields().location, 0);
  EXPECT_FALSE(page_.ValidatePage());
  EXPECT_EQ(feedback_.messages.at(0).text, kRangeMessage);

  nlohmann::json mistyped = nlohmann::json::parse(R"({"Distance":"3","FontSize":10})");
  // A size stored as a JSON number has the wrong type, so LoadState throws SectionError. The
  // distance from the same section stays loaded, and the page is still shown, which makes shown 2.
  EXPECT_THROW(page_.LoadState(mistyped), SectionError);
  EXPECT_EQ(page_.fields().distance, L"3");
  EXPECT_EQ(feedback_.shown, 2);
}

TEST(BatesPageCommands, StampAndPrintTakesExactlyOneDocument) {
  // Only exactly one document passes; zero and two documents are refused with different texts.
  EXPECT_EQ(BatesPageModel::StampAndPrintRefusal(1), std::nullopt);
  EXPECT_EQ(BatesPageModel::StampAndPrintRefusal(0),
            (PageMessage{L"There are no documents in the document list.", L"Can't Print", MessageIcon::kNone}));
  EXPECT_EQ(BatesPageModel::StampAndPrintRefusal(2)->text,
            L"There are too many documents in the document list.  There can only be one.");
}

}  // namespace
}  // namespace deskmill
