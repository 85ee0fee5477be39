#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Cos {

// Object number and generation of an indirect object; (0, 0) marks a direct one.
struct ObjKey {
  std::uint32_t number = 0;
  std::uint32_t generation = 0;

  bool IsDirect() const { return number == 0 && generation == 0; }
  auto operator<=>(const ObjKey&) const = default;
};

}  // namespace Cos

template <>
struct std::hash<Cos::ObjKey> {
  std::size_t operator()(const Cos::ObjKey& key) const noexcept {
    return (static_cast<std::size_t>(key.generation) << 20) ^ key.number;
  }
};
