/*
 * Tests PageStateBinder, which either writes named values into a JSON section or reads them back,
 * depending on the StateDirection given at construction. Values binds all four kinds through a
 * single Bind, so the same code serves both save and load. Loading stops at the first member that
 * is missing or of the wrong type and throws SectionError, but the members bound before it keep
 * their loaded values. Integer loads are range-checked against int, and BindElements reads a list
 * section.
 */
#include "deskmill/src/core/storage/page_state_binder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace deskmill {
namespace {

struct Values {
  bool checked = false;
  int selection = 0;
  std::string text;
  std::wstring wide;

  // Members are bound in this fixed order for both directions. The failure test relies on it:
  // Checked is loaded before Selection fails, and Selection before Text fails.
  void Bind(PageStateBinder& binder) {
    binder.Bind("Checked", checked);
    binder.Bind("Selection", selection);
    binder.Bind("Text", text);
    binder.Bind("Wide", wide);
  }
};

TEST(PageStateBinder, SavesThenLoadsEveryKind) {
  Values saved{true, -1, "a\r\nb", L"Stra\u00dfe"};
  nlohmann::json section;
  PageStateBinder save(section, StateDirection::kSave);
  saved.Bind(save);
  // The wide text is stored as UTF-8 and the CR and LF as JSON escapes.
  EXPECT_EQ(section.dump(), R"({"Checked":true,"Selection":-1,"Text":"a\r\nb","Wide":"Straße"})");

  Values loaded;
  PageStateBinder load(section, StateDirection::kLoad);
  loaded.Bind(load);
  EXPECT_EQ(loaded.checked, true);
  EXPECT_EQ(loaded.selection, -1);
  EXPECT_EQ(loaded.text, "a\r\nb");
  EXPECT_EQ(loaded.wide, L"Stra\u00dfe");
}

TEST(PageStateBinder, MissingOrMistypedMemberFailsAndKeepsWhatLoadedBefore) {
  Values values;
  nlohmann::json missing = nlohmann::json::parse(R"({"Checked":true})");
  PageStateBinder from_missing(missing, StateDirection::kLoad);
  // Selection is missing, so loading fails after Checked has already become true. The section must
  // not gain the missing key.
  EXPECT_THROW(values.Bind(from_missing), SectionError);
  EXPECT_TRUE(values.checked);
  EXPECT_FALSE(missing.contains("Selection")) << "a failed load must not add the member";

  nlohmann::json mistyped = nlohmann::json::parse(R"({"Checked":false,"Selection":1,"Text":7})");
  PageStateBinder from_mistyped(mistyped, StateDirection::kLoad);
  EXPECT_THROW(values.Bind(from_mistyped), SectionError);
  // Selection loads as 1 before Text, a number where a string is expected, throws.
  EXPECT_EQ(values.selection, 1);

  nlohmann::json null_section;
  PageStateBinder from_null(null_section, StateDirection::kLoad);
  // A null section fails on its first member, unlike the null list section below, which loads as
  // empty.
  EXPECT_THROW(values.Bind(from_null), SectionError);
}

TEST(PageStateBinder, ASelectionNoIntHoldsFailsInsteadOfWrapping) {
  // Values beyond int's range, including 1e300, throw and leave the int at 7 rather than storing a
  // wrapped or truncated number.
  for (const char* number : {"4294967300", "-2147483649", "18446744073709551615", "1e300", "-1e300"}) {
    nlohmann::json section = nlohmann::json::parse(std::string(R"({"Selection":)") + number + "}");
    int selection = 7;
    PageStateBinder load(section, StateDirection::kLoad);
    EXPECT_THROW(load.Bind("Selection", selection), SectionError) << number;
    EXPECT_EQ(selection, 7) << number;
  }
  // Both int limits load exactly, and 3.0 loads as 3. The lowest is written as -2147483647 - 1
  // because 2147483648 alone does not fit in an int.
  for (const auto& [number, expected] : {std::pair{"2147483647", 2147483647}, std::pair{"-2147483648", -2147483647 - 1},
                                         std::pair{"3.0", 3}}) {
    nlohmann::json section = nlohmann::json::parse(std::string(R"({"Selection":)") + number + "}");
    int selection = 0;
    PageStateBinder load(section, StateDirection::kLoad);
    load.Bind("Selection", selection);
    EXPECT_EQ(selection, expected) << number;
  }
}

// A null section clears the list. A string, an object or false throws and leaves the list's old
// contents unchanged.
TEST(PageStateBinder, ANullListSectionLoadsNoTextsAndAnyOtherNonArrayFails) {
  std::vector<std::wstring> texts = {L"/old.pdf"};
  nlohmann::json null_section;
  PageStateBinder(null_section, StateDirection::kLoad).BindElements(texts);
  EXPECT_TRUE(texts.empty());

  texts = {L"/old.pdf"};
  for (const char* section_text : {R"("/a.pdf")", "{}", "false"}) {
    nlohmann::json section = nlohmann::json::parse(section_text);
    EXPECT_THROW(PageStateBinder(section, StateDirection::kLoad).BindElements(texts), SectionError)
        << section_text;
    EXPECT_EQ(texts, std::vector<std::wstring>{L"/old.pdf"}) << section_text;
  }
}

}  // namespace
}  // namespace deskmill
