#include "pdfkiln/src/cos/name.h"

#include <algorithm>
#include <cstring>

#include "pdfkiln/src/render.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

Name::Name(std::string_view bytes)
    : Name(from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {}

Name Name::from_static(std::string_view literal) {
  Name name;
  name.storage_ = StaticBytes{reinterpret_cast<const std::uint8_t*>(literal.data()), literal.size()};
  return name;
}

Name Name::from_bytes(std::span<const std::uint8_t> bytes) {
  Name name;
  if (bytes.size() <= kInlineCapacity) {
    InlineBytes inline_bytes;
    inline_bytes.length = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), inline_bytes.bytes.begin());
    name.storage_ = inline_bytes;
  } else {
    name.storage_ = VecBytes(bytes.begin(), bytes.end());
  }
  return name;
}

std::span<const std::uint8_t> Name::as_bytes() const {
  switch (storage_.index()) {
    case 0: {
      const auto& s = std::get<StaticBytes>(storage_);
      return {s.data, s.size};
    }
    case 1: {
      const auto& s = std::get<InlineBytes>(storage_);
      return {s.bytes.data(), s.length};
    }
    default:
      return std::get<VecBytes>(storage_);
  }
}

std::string_view Name::view() const {
  const auto bytes = as_bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void Name::push(std::uint8_t byte) {
  if (auto* inline_bytes = std::get_if<InlineBytes>(&storage_);
      inline_bytes && inline_bytes->length < kInlineCapacity) {
    inline_bytes->bytes[inline_bytes->length++] = byte;
    return;
  }
  if (!std::holds_alternative<VecBytes>(storage_)) {
    const auto bytes = as_bytes();
    storage_ = VecBytes(bytes.begin(), bytes.end());
  }
  std::get<VecBytes>(storage_).push_back(byte);
}

std::strong_ordering Name::cmp(const Name& a, const Name& b) {
  const std::string_view x = a.view();
  const std::string_view y = b.view();
  if (x == y) return std::strong_ordering::equal;
  for (const std::string_view first : {std::string_view("Type"), std::string_view("Subtype")}) {
    if (x == first) return std::strong_ordering::less;
    if (y == first) return std::strong_ordering::greater;
  }
  // string_view compares chars; compare as unsigned bytes instead.
  const auto bx = a.as_bytes();
  const auto by = b.as_bytes();
  return std::lexicographical_compare_three_way(bx.begin(), bx.end(), by.begin(), by.end());
}

std::string Name::text() const { return support::latin1_to_utf8(render_to_bytes(*this)); }

std::string Name::debug() const {
  static constexpr const char* kForms[] = {"StaticBytes", "InlineBytes", "VecBytes"};
  std::string out = std::string(kForms[storage_.index()]) + "([";
  bool first = true;
  for (const std::uint8_t b : as_bytes()) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(b);
  }
  return out + "])";
}

}  // namespace pdfkiln::cos
