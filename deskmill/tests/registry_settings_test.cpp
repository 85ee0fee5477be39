#include "deskmill/src/core/storage/registry_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "deskmill/src/core/storage/registry.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::ScratchFolder;

std::string_view NameOf(const AnySetting& setting) {
  return std::visit([](const auto& one) { return one.name; }, setting);
}

TEST(RegistrySettings, EverySettingHasANameOfItsOwn) {
  std::set<std::string_view> names;
  for (const AnySetting& setting : kEverySetting) {
    EXPECT_FALSE(NameOf(setting).empty());
    EXPECT_TRUE(names.insert(NameOf(setting)).second) << NameOf(setting) << " is in the table twice";
  }
}

// The names and defaults are what earlier starts stored; a change here loses the user's
// settings or reads them differently.
TEST(RegistrySettings, NamesAndDefaultsAreTheStoredOnes) {
  struct Stored {
    std::string_view name;
    std::optional<std::uint32_t> dword_default;  // none for a text
  };
  const Stored expected[] = {
      {"nextfile", {}},   {"todo", 0},         {"pagecount", 1},         {"laterrequests", {}},
      {"file", {}},       {"frame_x", 0},      {"frame_y", 0},           {"frame_cx", 0},
      {"frame_cy", 0},    {"show_warning", 1}, {"advanced_renaming", 0}, {"label_layout", 0},
      {"LabelCount", 1},  {"LabelPaper", 0},   {"recent0", {}},          {"recent1", {}},
      {"recent2", {}},    {"recent3", {}},     {"listcol0", 0},          {"listcol1", 0},
      {"listcol2", 0},
  };
  ASSERT_EQ(std::size(expected), kEverySetting.size());
  for (std::size_t i = 0; i < kEverySetting.size(); ++i) {
    EXPECT_EQ(NameOf(kEverySetting[i]), expected[i].name);
    const auto* const dword = std::get_if<DwordSetting>(&kEverySetting[i]);
    EXPECT_EQ(dword != nullptr ? std::optional(dword->default_value) : std::nullopt, expected[i].dword_default)
        << expected[i].name;
  }
}

// Every setting read from a store that lacks it: a number reads as its default and the
// store holds that default afterwards, for this start and the next; a text reads as empty
// and nothing is written.
TEST(RegistrySettings, AMissingSettingReadsAsItsDefaultAndANumberIsWrittenBack) {
  for (const AnySetting& setting : kEverySetting) {
    SCOPED_TRACE(NameOf(setting));
    const ScratchFolder scratch;
    const std::filesystem::path file = scratch.path() / "1.0.reg";
    CRWRegistry registry(file);
    if (const auto* dword = std::get_if<DwordSetting>(&setting)) {
      ASSERT_NE(dword->default_value, CRWRegistry::kUnwrittenDefault) << "that default is never written back";
      EXPECT_EQ(registry.Get(*dword), dword->default_value);
      EXPECT_EQ(ParseRegistryValues(test_support::read_file(file)),
                (RegistryValues{{std::string(dword->name), dword->default_value}}));
      EXPECT_EQ(CRWRegistry(file).ReadDword(dword->name, dword->default_value + 1), dword->default_value);
    } else {
      EXPECT_EQ(registry.Get(std::get<TextSetting>(setting)), "");
      EXPECT_FALSE(std::filesystem::exists(file));
    }
  }
}

// A change made under the store's lock reads what the values hold, and the default only
// when they hold nothing of the setting's type.
TEST(RegistrySettings, AValueInsideAChangeFallsBackToTheDefaultWithoutWriting) {
  const RegistryValues values{{"pagecount", 0u}, {"todo", std::string("2")}, {"nextfile", std::string("/a.pdf")}};
  EXPECT_EQ(SettingIn(values, settings::kPageCount), 0u) << "a stored 0 is not the default 1";
  EXPECT_EQ(SettingIn(values, settings::kToDo), settings::kToDo.default_value) << "text is no number";
  EXPECT_EQ(SettingIn(values, settings::kLabelCount), 1u);
  EXPECT_EQ(SettingIn(values, settings::kNextFile), "/a.pdf");
  EXPECT_EQ(SettingIn(values, settings::kLastList), "");
}

}  // namespace
}  // namespace deskmill
