#include "pdfkiln/src/cos/order_key.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace pdfkiln::cos {
namespace {

// Items of an array or entries of a dictionary each follow kMore; kEnd closes the list,
// so that a list that is a beginning of another comes first.
constexpr std::uint8_t kEnd = 0x00;
constexpr std::uint8_t kMore = 0x01;
// Room for the key of a small object such as a page's new content stream at once, so
// that it is not grown step by step.
constexpr std::size_t kFirstRoom = 256;

class KeyWriter {
 public:
  explicit KeyWriter(std::size_t limit) : limit_(limit) { key_.bytes.reserve(std::min(limit, kFirstRoom)); }

  // Bytes of any length: a zero byte is written as 00 FF and the end as 00 00, so a
  // shorter text that begins a longer one comes first.
  void text(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      if (stop()) return;
      put(byte);
      if (byte == 0x00) put(0xFF);
    }
    put(0x00);
    put(0x00);
  }

  void big_endian(std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) put(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  // Names put Type first and Subtype second, as Name::cmp does.
  void name(const Name& name) {
    const std::string_view view = name.view();
    put(view == "Type" ? 0 : view == "Subtype" ? 1 : 2);
    text(name.as_bytes());
  }

  // Both zeros are one number; negative numbers have their bits turned over so that
  // larger magnitudes come first.
  void number(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    big_endian((bits & kSign) != 0 ? ~bits : bits | kSign, 8);
  }

  void dictionary(const Dictionary& dictionary) {
    for (const auto& [key, value] : dictionary) {
      if (stop()) return;
      put(kMore);
      name(key);
      object(value);
    }
    put(kEnd);
  }

  void object(const Object& object) {
    if (stop()) return;
    put(static_cast<std::uint8_t>(object.kind()));
    switch (object.kind()) {
      case Object::Kind::Name:
        return name(*object.as_name());
      case Object::Kind::HexString:
      case Object::Kind::ParensString:
        return text(*object.string_bytes());
      case Object::Kind::Null:
      case Object::Kind::True:
      case Object::Kind::False:
        return;
      case Object::Kind::Number:
        return number(*object.as_number());
      case Object::Kind::Array:
        for (const Object& item : *object.as_array()) {
          if (stop()) return;
          put(kMore);
          this->object(item);
        }
        return put(kEnd);
      case Object::Kind::Ref: {
        const IndirectId id = *object.as_ref();
        big_endian(id.object, 8);
        return big_endian(id.generation, 4);
      }
      case Object::Kind::Dictionary:
        return dictionary(*object.as_dictionary());
      case Object::Kind::Stream: {
        const Stream& stream = *object.as_stream();
        dictionary(stream.dictionary);
        // Data in the file comes before data in memory, as in Object::compare.
        if (const auto* file = std::get_if<FileSource>(&stream.source)) {
          put(0);
          return big_endian(file->offset, 8);
        }
        put(1);
        return text(std::get<InMemory>(stream.source).bytes);
      }
    }
  }

  OrderKey finish() && { return std::move(key_); }

 private:
  // True, and the key marked as cut, once the key is full: whatever comes is left out.
  bool stop() {
    if (key_.bytes.size() >= limit_) key_.cut = true;
    return key_.cut;
  }
  void put(std::uint8_t byte) {
    if (!stop()) key_.bytes.push_back(byte);
  }

  std::size_t limit_;
  OrderKey key_;
};

}  // namespace

OrderKey order_key(const Object& object, std::size_t limit) {
  KeyWriter writer(limit);
  writer.object(object);
  return std::move(writer).finish();
}

std::partial_ordering compare_keys(const OrderKey& a, const OrderKey& b) {
  const std::size_t common = std::min(a.bytes.size(), b.bytes.size());
  if (const int c = common == 0 ? 0 : std::memcmp(a.bytes.data(), b.bytes.data(), common); c != 0) return c <=> 0;
  if (a.cut || b.cut) return std::partial_ordering::unordered;
  return a.bytes.size() <=> b.bytes.size();
}

}  // namespace pdfkiln::cos
