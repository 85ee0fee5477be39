#pragma once

// The typed values of the settings store and their text form in its file: one JSON
// object whose members are the value names, each holding {"dword": n} or {"string": s}.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace deskmill {

using RegistryValue = std::variant<std::uint32_t, std::string>;
using RegistryValues = std::map<std::string, RegistryValue, std::less<>>;

// Empty text is an empty store; anything that is not exactly the form above (broken
// JSON, a member of another shape, a number that does not fit 32 bits, a string that is
// not UTF-8) gives none.
std::optional<RegistryValues> ParseRegistryValues(std::string_view text);
std::string FormatRegistryValues(const RegistryValues& values);

// The value of that name when it has type T; null when it is missing or of the other type.
template <class T>
const T* StoredValue(const RegistryValues& values, std::string_view name) {
  const auto found = values.find(name);
  return found == values.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace deskmill
