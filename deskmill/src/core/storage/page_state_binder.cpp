/*
 * Moves a page's values between its fields and one JSON section, checking each member on load and
 * writing it on save. Each Bind overload branches on the direction fixed at construction. Loading
 * goes through Member, which needs an object section and an existing key, and then through Take or
 * SelectionOf, which check the JSON type and range and throw SectionError in the words of
 * KindInWords. BindElements treats the whole section as an array instead.
 */
#include "deskmill/src/core/storage/page_state_binder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

// What a value is, in words a user reads in a message about a broken list.
std::string KindInWords(const nlohmann::json& value) {
  // The integer, unsigned and float number types all fall to the default branch.
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "nothing (null)";
    case nlohmann::json::value_t::boolean: return "a yes/no value";
    case nlohmann::json::value_t::string: return "text";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "a group of settings";
    case nlohmann::json::value_t::binary: return "binary data";
    default: return "a number";
  }
}

// The member's value, or a SectionError.
template <typename Value>
Value Take(const nlohmann::json& member, std::string_view key, std::string_view wanted) {
  // Only bool and string are used as Value here, so any other Value is checked as a string; a
  // number stored for text is rejected rather than converted.
  const bool fits = std::is_same_v<Value, bool> ? member.is_boolean() : member.is_string();
  if (!fits)
    throw SectionError("holds " + KindInWords(member) + " for \"" + std::string(key) + "\", where " +
                       std::string(wanted) + " belongs");
  return member.get<Value>();
}

// A number that no int holds would wrap to another selection, or, as a float, convert
// to nothing defined at all.
int SelectionOf(const nlohmann::json& member, std::string_view key) {
  if (!member.is_number())
    throw SectionError("holds " + KindInWords(member) + " for \"" + std::string(key) + "\", where a number belongs");
  // The bounds are widened to int64 so that the checks below compare without first narrowing the
  // member to int.
  constexpr std::int64_t kLowest = std::numeric_limits<int>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<int>::max();
  bool fits = true;
  // nlohmann stores a non-negative parsed integer as unsigned, so both integer branches are
  // needed; for example, 4294967296 is unsigned, exceeds 2147483647 and fails.
  if (member.is_number_unsigned()) {
    fits = member.get<std::uint64_t>() <= static_cast<std::uint64_t>(kHighest);
  } else if (member.is_number_integer()) {
    fits = member.get<std::int64_t>() >= kLowest && member.get<std::int64_t>() <= kHighest;
  } else if (member.is_number_float()) {
    // NaN fails both comparisons and throws; an in-range float such as 2.7 passes, and get<int>
    // truncates it to 2.
    fits = member.get<double>() >= static_cast<double>(kLowest) && member.get<double>() <= static_cast<double>(kHighest);
  }
  if (!fits) throw SectionError("holds a number out of range for \"" + std::string(key) + "\": " + member.dump());
  return member.get<int>();
}

}  // namespace

const nlohmann::json& PageStateBinder::Member(std::string_view key) const {
  if (!section_.is_object()) throw SectionError("is " + KindInWords(section_) + ", not a group of settings");
  // Never operator[]: a missing member must fail the load, never read as null.
  const auto found = section_.find(std::string(key));
  if (found == section_.end()) throw SectionError("has no \"" + std::string(key) + "\" setting");
  return *found;
}

void PageStateBinder::Bind(std::string_view key, bool& checked) {
  // On save, operator[] adds or overwrites the member, and on a null section it first turns the
  // section into an object.
  if (direction_ == StateDirection::kLoad)
    checked = Take<bool>(Member(key), key, "a yes/no value");
  else
    section_[std::string(key)] = checked;
}

void PageStateBinder::Bind(std::string_view key, int& selection) {
  if (direction_ == StateDirection::kLoad)
    selection = SelectionOf(Member(key), key);
  else
    section_[std::string(key)] = selection;
}

void PageStateBinder::Bind(std::string_view key, std::string& text) {
  if (direction_ == StateDirection::kLoad)
    text = Take<std::string>(Member(key), key, "text");
  else
    section_[std::string(key)] = text;
}

void PageStateBinder::Bind(std::string_view key, std::wstring& text) {
  if (direction_ == StateDirection::kLoad) {
    // Stored as UTF-8 and widened only after the type check, so a non-string member throws before
    // any conversion.
    text = Utf8ToWide(Take<std::string>(Member(key), key, "text"));
  } else {
    section_[std::string(key)] = WideToUtf8(text);
  }
}

void PageStateBinder::BindElements(std::vector<std::wstring>& texts) {
  if (direction_ == StateDirection::kLoad) {
    // The rows collect in a local vector that replaces texts only after every row has passed,
    // which is why a throw leaves texts untouched.
    std::vector<std::wstring> loaded;
    // A file without the section holds no texts: the file reader hands it over as null.
    if (!section_.is_null()) {
      if (!section_.is_array()) throw SectionError("is " + KindInWords(section_) + ", not a list of documents");
      loaded.reserve(section_.size());
      for (std::size_t row = 0; row < section_.size(); ++row) {
        const nlohmann::json& element = section_[row];
        if (!element.is_string())
          throw SectionError("holds " + KindInWords(element) + " in row " + std::to_string(row + 1) +
                             ", where a document's path belongs");
        loaded.push_back(Utf8ToWide(element.get_ref<const std::string&>()));
      }
    }
    texts = std::move(loaded);
  } else {
    // A fresh array drops whatever the section held, so the saved list is exactly texts in order,
    // and an empty vector saves [].
    section_ = nlohmann::json::array();
    for (const std::wstring& text : texts) section_.push_back(WideToUtf8(text));
  }
}

}  // namespace deskmill
