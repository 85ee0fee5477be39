#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pdfkiln::cos {

// A PDF name: its bytes without the slash and with # escapes resolved. Short names
// live inside the value; the storage form never shows in equality, order or output.
class Name {
 public:
  static constexpr std::size_t kInlineCapacity = 23;

  struct StaticBytes {
    const std::uint8_t* data;
    std::size_t size;
  };
  struct InlineBytes {
    std::uint8_t length = 0;
    std::array<std::uint8_t, kInlineCapacity> bytes{};
  };
  using VecBytes = std::vector<std::uint8_t>;
  enum class Storage { Static, Inline, Vec };

  Name() : storage_(InlineBytes{}) {}
  // Copies: names built from runtime text must not point into it.
  Name(std::string_view bytes);  // NOLINT(google-explicit-constructor)
  Name(const char* bytes) : Name(std::string_view(bytes)) {}  // NOLINT

  // For names written as literals in the code: no copy is made.
  static Name from_static(std::string_view literal);
  static Name from_bytes(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t> as_bytes() const;
  std::string_view view() const;
  std::size_t size() const { return as_bytes().size(); }
  Storage storage() const { return static_cast<Storage>(storage_.index()); }

  void push(std::uint8_t byte);

  // Type first, Subtype second, then plain byte order: the key order of dictionaries.
  static std::strong_ordering cmp(const Name& a, const Name& b);
  friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }

  std::string text() const;   // "/A#20B", each byte as its Latin-1 character
  std::string debug() const;  // "InlineBytes([65, 66])"

 private:
  std::variant<StaticBytes, InlineBytes, VecBytes> storage_;
};

struct NameLess {
  bool operator()(const Name& a, const Name& b) const { return Name::cmp(a, b) < 0; }
};

}  // namespace pdfkiln::cos
