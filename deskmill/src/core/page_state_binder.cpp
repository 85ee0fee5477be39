#include "deskmill/src/core/page_state_binder.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "deskmill/src/core/text.h"

namespace deskmill {
namespace {

// A number that no int holds would wrap to another selection, or, as a float, convert
// to nothing defined at all.
int SelectionOf(const nlohmann::json& member) {
  constexpr std::int64_t kLowest = std::numeric_limits<int>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<int>::max();
  bool fits = true;
  if (member.is_number_unsigned()) {
    fits = member.get<std::uint64_t>() <= static_cast<std::uint64_t>(kHighest);
  } else if (member.is_number_integer()) {
    fits = member.get<std::int64_t>() >= kLowest && member.get<std::int64_t>() <= kHighest;
  } else if (member.is_number_float()) {
    fits = member.get<double>() >= static_cast<double>(kLowest) && member.get<double>() <= static_cast<double>(kHighest);
  }
  if (!fits) throw nlohmann::json::out_of_range::create(406, "number out of range: " + member.dump(), &member);
  return member.get<int>();
}

}  // namespace

const nlohmann::json& PageStateBinder::Member(std::string_view key) const {
  // at() rather than operator[]: a missing member must fail the load, never read as null.
  return std::as_const(section_).at(std::string(key));
}

void PageStateBinder::Bind(std::string_view key, bool& checked) {
  if (direction_ == StateDirection::kLoad)
    checked = Member(key).get<bool>();
  else
    section_[std::string(key)] = checked;
}

void PageStateBinder::Bind(std::string_view key, int& selection) {
  if (direction_ == StateDirection::kLoad)
    selection = SelectionOf(Member(key));
  else
    section_[std::string(key)] = selection;
}

void PageStateBinder::Bind(std::string_view key, std::string& text) {
  if (direction_ == StateDirection::kLoad)
    text = Member(key).get<std::string>();
  else
    section_[std::string(key)] = text;
}

void PageStateBinder::Bind(std::string_view key, std::wstring& text) {
  if (direction_ == StateDirection::kLoad) {
    text = Utf8ToWide(Member(key).get<std::string>());
  } else {
    section_[std::string(key)] = WideToUtf8(text);
  }
}

void PageStateBinder::BindElements(std::vector<std::wstring>& texts) {
  if (direction_ == StateDirection::kLoad) {
    std::vector<std::wstring> loaded;
    // A file without the section holds no texts: the file reader hands it over as null.
    if (!section_.is_null()) {
      for (const std::string& element : std::as_const(section_).get<std::vector<std::string>>())
        loaded.push_back(Utf8ToWide(element));
    }
    texts = std::move(loaded);
  } else {
    section_ = nlohmann::json::array();
    for (const std::wstring& text : texts) section_.push_back(WideToUtf8(text));
  }
}

}  // namespace deskmill
