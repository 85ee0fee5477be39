#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdfkiln::cos {

// A PDF name: its bytes without the slash and with # escapes resolved. Short names
// live inside the value; the storage form never shows in equality, order or output.
//
// A name is 24 bytes, so that an object is 32 and a dictionary entry 56: a long
// document holds hundreds of thousands of them, and every pass over its objects reads
// them. The last byte tells the form: up to 23, the length of the bytes held inline in
// front of it; otherwise a literal's address and size, or a heap vector of its own.
class Name {
 public:
  static constexpr std::size_t kInlineCapacity = 23;
  enum class Storage { Static, Inline, Vec };

  Name() { raw_[kTagByte] = 0; }
  // Copies: names built from runtime text must not point into it.
  Name(std::string_view bytes);  // NOLINT(google-explicit-constructor)
  Name(const char* bytes) : Name(std::string_view(bytes)) {}  // NOLINT
  Name(const Name& other);
  Name(Name&& other) noexcept;
  Name& operator=(const Name& other);
  Name& operator=(Name&& other) noexcept;
  ~Name();

  // For names written as literals in the code: no copy is made.
  static Name from_static(std::string_view literal);
  static Name from_bytes(std::span<const std::uint8_t> bytes);

  // Inline: every dictionary lookup and every pass over names asks for them.
  std::span<const std::uint8_t> as_bytes() const {
    switch (tag()) {
      case kStaticTag:
        return {pointer<const std::uint8_t>(), static_size()};
      case kVecTag:
        return vec();
      default:
        return {raw_.data(), tag()};
    }
  }
  std::string_view view() const {
    const auto bytes = as_bytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  std::size_t size() const { return as_bytes().size(); }
  Storage storage() const;

  // Inline while the bytes fit in the value: the parser adds every byte of a name so.
  void push(std::uint8_t byte) {
    if (tag() < kInlineCapacity) {
      raw_[tag()] = byte;
      ++raw_[kTagByte];
      return;
    }
    push_beyond_inline(byte);
  }

  // Type first, Subtype second, then plain byte order: the key order of dictionaries.
  static std::strong_ordering cmp(const Name& a, const Name& b);
  friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }

  std::string text() const;   // "/A#20B", each byte as its Latin-1 character
  std::string debug() const;  // "InlineBytes([65, 66])"

 private:
  using VecBytes = std::vector<std::uint8_t>;
  static constexpr std::size_t kTagByte = kInlineCapacity;
  static constexpr std::uint8_t kStaticTag = 0x40;
  static constexpr std::uint8_t kVecTag = 0x80;

  std::uint8_t tag() const { return raw_[kTagByte]; }
  // The pointer a static or heap form keeps in its first eight bytes, and a static
  // form's size in the next eight.
  template <class T>
  T* pointer() const {
    T* value = nullptr;
    std::memcpy(&value, raw_.data(), sizeof value);
    return value;
  }
  void set_pointer(const void* pointer);
  void push_beyond_inline(std::uint8_t byte);
  std::size_t static_size() const {
    std::size_t size = 0;
    std::memcpy(&size, raw_.data() + sizeof(void*), sizeof size);
    return size;
  }
  VecBytes& vec() const { return *pointer<VecBytes>(); }

  alignas(8) std::array<std::uint8_t, kInlineCapacity + 1> raw_;
};

struct NameLess {
  bool operator()(const Name& a, const Name& b) const { return Name::cmp(a, b) < 0; }
};

}  // namespace pdfkiln::cos
