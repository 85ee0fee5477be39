/*
 * Implements the three storage forms of a name and the moves between them: bytes held inline in
 * the value, a borrowed literal's address and size, or an owned heap vector, with the last byte
 * choosing which. Copies, moves and the destructor keep one rule: only the heap form owns memory,
 * so only it is copied deeply or deleted. The key order that dictionaries sort by is here too.
 */
#include "pdfkiln/src/cos/name.h"

#include <algorithm>
#include <cstring>

#include "pdfkiln/src/render.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

static_assert(sizeof(Name) == 24);

Name::Name(std::string_view bytes)
    : Name(from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {}

// Only the heap form owns its bytes, so only it gets a new vector; an inline copy takes the bytes,
// and a static copy shares the literal's address.
Name::Name(const Name& other) {
  if (other.tag() == kVecTag) {
    raw_[kTagByte] = kVecTag;
    set_pointer(new VecBytes(other.vec()));
  } else {
    raw_ = other.raw_;
  }
}

// Setting the source's tag to 0 leaves it an empty inline name, so its destructor frees nothing
// that this name now holds.
Name::Name(Name&& other) noexcept : raw_(other.raw_) { other.raw_[kTagByte] = 0; }

Name& Name::operator=(const Name& other) {
  // Builds the copy first and then moves it in, so the old heap vector is deleted only after the
  // copy has succeeded.
  if (this != &other) *this = Name(other);
  return *this;
}

Name& Name::operator=(Name&& other) noexcept {
  if (this != &other) {
    if (tag() == kVecTag) delete pointer<VecBytes>();
    raw_ = other.raw_;
    other.raw_[kTagByte] = 0;
  }
  return *this;
}

Name::~Name() {
  if (tag() == kVecTag) delete pointer<VecBytes>();
}

void Name::set_pointer(const void* pointer) { std::memcpy(raw_.data(), &pointer, sizeof pointer); }

Name Name::from_static(std::string_view literal) {
  Name name;
  name.raw_[kTagByte] = kStaticTag;
  name.set_pointer(literal.data());
  const std::size_t size = literal.size();
  // The size sits in the eight bytes after the pointer, which keeps both clear of the tag byte at
  // index 23.
  std::memcpy(name.raw_.data() + sizeof(void*), &size, sizeof size);
  return name;
}

Name Name::from_bytes(std::span<const std::uint8_t> bytes) {
  Name name;
  // Example: 23 bytes stay inline with tag 23, while 24 bytes go to a heap vector with tag 0x80.
  if (bytes.size() <= kInlineCapacity) {
    std::ranges::copy(bytes, name.raw_.begin());
    name.raw_[kTagByte] = static_cast<std::uint8_t>(bytes.size());
  } else {
    name.raw_[kTagByte] = kVecTag;
    name.set_pointer(new VecBytes(bytes.begin(), bytes.end()));
  }
  return name;
}

Name::Storage Name::storage() const {
  switch (tag()) {
    case kStaticTag:
      return Storage::Static;
    case kVecTag:
      return Storage::Vec;
    default:
      return Storage::Inline;
  }
}

// Reached for a full inline name, a static one (tag 0x40 is never below 23) or a heap one. The
// bytes are copied out before set_pointer overwrites the first eight of them, and a literal is
// never written to.
void Name::push_beyond_inline(std::uint8_t byte) {
  if (tag() != kVecTag) {
    const auto bytes = as_bytes();
    auto* grown = new VecBytes(bytes.begin(), bytes.end());
    raw_[kTagByte] = kVecTag;
    set_pointer(grown);
  }
  vec().push_back(byte);
}

namespace {

// Where the key order puts a name ahead of plain byte order: Type, then Subtype, then
// every other name. The fixed-size comparisons compile to a word compare each.
inline int key_rank(std::string_view name) {
  if (name.size() == 4 && std::memcmp(name.data(), "Type", 4) == 0) return 0;
  if (name.size() == 7 && std::memcmp(name.data(), "Subtype", 7) == 0) return 1;
  return 2;
}

}  // namespace

// Example: Type comes before Subtype, and both come before A. A comes before B on the first byte.
// Ab comes before Abc, because memcmp over the two shared bytes gives 0 and the shorter size
// decides.
std::strong_ordering Name::cmp(const Name& a, const Name& b) {
  const std::string_view x = a.view();
  const std::string_view y = b.view();
  if (const int rank_x = key_rank(x), rank_y = key_rank(y); rank_x != rank_y) return rank_x <=> rank_y;
  // Bytes as unsigned, as memcmp takes them; a name that is the start of the other comes
  // first. Keys mostly differ in their first byte, which settles the order without a call.
  const std::size_t common = std::min(x.size(), y.size());
  if (common != 0) {
    const auto first_x = static_cast<std::uint8_t>(x.front());
    const auto first_y = static_cast<std::uint8_t>(y.front());
    if (first_x != first_y) return first_x <=> first_y;
    if (const int order = std::memcmp(x.data(), y.data(), common); order != 0) return order <=> 0;
  }
  return x.size() <=> y.size();
}

std::string Name::text() const { return support::latin1_to_utf8(render_to_bytes(*this)); }

std::string Name::debug() const {
  // Indexed by Storage, whose order Static, Inline, Vec these names follow.
  static constexpr const char* kForms[] = {"StaticBytes", "InlineBytes", "VecBytes"};
  std::string out = std::string(kForms[static_cast<int>(storage())]) + "([";
  bool first = true;
  for (const std::uint8_t b : as_bytes()) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(b);
  }
  return out + "])";
}

}  // namespace pdfkiln::cos
