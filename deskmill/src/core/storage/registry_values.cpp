/*
 * Converts between the settings file's JSON text and a name-sorted map of typed values. Parsing
 * rejects the whole text when any member is ill-formed, rather than keeping the valid ones.
 * Formatting writes each value under its type tag.
 */
#include "deskmill/src/core/storage/registry_values.h"

#include <nlohmann/json.hpp>

namespace deskmill {
namespace {

constexpr std::string_view kDword = "dword";
constexpr std::string_view kString = "string";

std::optional<RegistryValue> ParseValue(const nlohmann::json& member) {
  // There must be exactly one member, whose key is the type tag: {"dword": 7} gives 7, while
  // {"dword": 7, "string": "a"} gives none.
  if (!member.is_object() || member.size() != 1) return std::nullopt;
  const auto only = member.begin();
  const std::string& type = only.key();
  const nlohmann::json& data = only.value();
  // Negative and fractional numbers fail is_number_unsigned; 4294967296 passes it but fails the
  // bound.
  if (type == kDword && data.is_number_unsigned() && data.get<std::uint64_t>() <= UINT32_MAX)
    return RegistryValue(data.get<std::uint32_t>());
  if (type == kString && data.is_string()) return RegistryValue(data.get<std::string>());
  return std::nullopt;
}

nlohmann::json FormatValue(const RegistryValue& value) {
  if (const auto* number = std::get_if<std::uint32_t>(&value)) return {{kDword, *number}};
  // The value is not a number, so the variant holds the string.
  return {{kString, std::get<std::string>(value)}};
}

}  // namespace

std::optional<RegistryValues> ParseRegistryValues(std::string_view text) {
  if (text.empty()) return RegistryValues();
  // Without exceptions: a parse error gives a discarded value, and invalid UTF-8 is one.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  RegistryValues values;
  for (const auto& [name, member] : document.items()) {
    std::optional<RegistryValue> value = ParseValue(member);
    // One bad member discards the whole document.
    if (!value) return std::nullopt;
    values.emplace(name, std::move(*value));
  }
  return values;
}

std::string FormatRegistryValues(const RegistryValues& values) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [name, value] : values) document[name] = FormatValue(value);
  // Indents one space per level and ends with a line break.
  return document.dump(1) + "\n";
}

}  // namespace deskmill
