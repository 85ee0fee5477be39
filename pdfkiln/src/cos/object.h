#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pdfkiln/src/cos/name.h"
#include "pdfkiln/src/cos/number.h"
#include "pdfkiln/src/pdferror.h"

namespace pdfkiln::pdf {
struct Matrix;
struct Rectangle;
}  // namespace pdfkiln::pdf

namespace pdfkiln::cos {

class Object;

using Bytes = std::vector<std::uint8_t>;

struct IndirectId {
  std::uint64_t object = 0;
  std::uint32_t generation = 0;

  friend auto operator<=>(const IndirectId&, const IndirectId&) = default;
  std::string text() const;   // "12 0 R"
  std::string debug() const;  // "IndirectId { object: 12, generation: 0 }"
};

struct HexString {
  Bytes bytes;
};
struct ParensString {
  Bytes bytes;
};
struct Null {};
struct True {};
struct False {};

// An owning pointer that copies deeply, so Object stays a plain value.
template <class T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

class Array {
 public:
  Array() = default;
  Array(std::initializer_list<Object> items);
  explicit Array(std::vector<Object> items);

  static PdfResult<Array> try_from(Object object);

  std::size_t size() const;
  bool empty() const;
  Object& operator[](std::size_t i);
  const Object& operator[](std::size_t i) const;
  void push(Object object);
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::vector<Object>& items() { return items_; }
  const std::vector<Object>& items() const { return items_; }

  std::string text() const;
  std::string debug() const;

 private:
  std::vector<Object> items_;
};

// An ordered map kept sorted by Name::cmp, so iteration is already the written order.
class Dictionary {
 public:
  using Entry = std::pair<Name, Object>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);

  static PdfResult<Dictionary> try_from_object(Object object);

  const Object* get(std::string_view key) const;
  Object* get_mut(std::string_view key);
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  // Replaces any value under the key.
  void insert(Name key, Object value);
  void reserve(std::size_t entries);
  std::optional<Object> remove(std::string_view key);

  std::size_t size() const;
  bool empty() const;
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  std::string text() const;
  std::string debug() const;

 private:
  std::vector<Entry>::iterator find(std::string_view key);
  std::vector<Entry>::const_iterator find(std::string_view key) const;

  std::vector<Entry> entries_;
};

struct InMemory {
  Bytes bytes;
};
struct FileSource {
  std::uint64_t offset = 0;  // of the first data byte; the length comes from /Length
};
using StreamSource = std::variant<InMemory, FileSource>;

struct Stream {
  Dictionary dictionary;
  StreamSource source;

  bool in_memory() const { return std::holds_alternative<InMemory>(source); }
  std::string text() const;  // the dictionary, then "\nstream\nyadayada\nendstream"
  std::string debug() const;
};

class Object {
 public:
  // Declaration order is the variant order used by Object::compare.
  enum class Kind { Name, HexString, ParensString, Null, True, False, Number, Array, Ref, Dictionary, Stream };
  using Variant = std::variant<cos::Name, HexString, ParensString, Null, True, False, cos::Number, cos::Array,
                               IndirectId, cos::Dictionary, Box<cos::Stream>>;

  Object() : value_(Null{}) {}
  Object(cos::Name name) : value_(std::move(name)) {}  // NOLINT(google-explicit-constructor)
  Object(HexString s) : value_(std::move(s)) {}        // NOLINT
  Object(ParensString s) : value_(std::move(s)) {}     // NOLINT
  Object(Null) : value_(Null{}) {}                     // NOLINT
  Object(double number) : value_(cos::Number(number)) {}  // NOLINT
  Object(cos::Number number) : value_(std::move(number)) {}  // NOLINT
  template <std::signed_integral I>
  Object(I number) : value_(cos::Number::integer(std::int64_t{number})) {}  // NOLINT
  template <std::unsigned_integral I>
    requires(!std::same_as<I, bool>)
  Object(I number) : value_(cos::Number::integer(std::uint64_t{number})) {}  // NOLINT
  Object(bool) = delete;  // use Object::boolean; a bool must never become a number
  // A literal in the code is a name far more often than a string.
  Object(const char* name) : value_(cos::Name(name)) {}  // NOLINT
  Object(cos::Array array) : value_(std::move(array)) {}       // NOLINT
  Object(IndirectId id) : value_(id) {}                        // NOLINT
  Object(cos::Dictionary dict) : value_(std::move(dict)) {}    // NOLINT
  Object(cos::Stream stream) : value_(Box<cos::Stream>(std::move(stream))) {}  // NOLINT

  static Object boolean(bool value) { return value ? Object(Variant(True{})) : Object(Variant(False{})); }
  static Object from_u64(std::uint64_t value) { return Object(cos::Number::integer(value)); }
  static Object parens_string(Bytes bytes) { return Object(ParensString{std::move(bytes)}); }
  static Object parens_string(std::string_view text);
  static Object hex_string(Bytes bytes) { return Object(HexString{std::move(bytes)}); }
  static Object from_dictionary(cos::Dictionary dict) { return Object(std::move(dict)); }
  // A PDF text string (PDFDocEncoding, else UTF-16BE with a byte-order mark) of UTF-8 text.
  static Object text_string(std::string_view text);
  static Object from_matrix(const pdf::Matrix& matrix);
  // Written normalised: [min x, min y, max x, max y].
  static Object from_rectangle(const pdf::Rectangle& rectangle);

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const char* type_name() const;
  bool can_go_in_object_stream() const;

  bool is_null() const { return kind() == Kind::Null; }
  bool is_ref() const { return kind() == Kind::Ref; }

  const cos::Name* as_name() const { return std::get_if<cos::Name>(&value_); }
  cos::Name* as_name() { return std::get_if<cos::Name>(&value_); }
  // The nearest double of a number.
  std::optional<double> as_number() const {
    if (const auto* n = number()) return n->value();
    return std::nullopt;
  }
  const cos::Number* number() const { return std::get_if<cos::Number>(&value_); }
  std::optional<IndirectId> as_ref() const {
    if (const auto* id = std::get_if<IndirectId>(&value_)) return *id;
    return std::nullopt;
  }
  std::optional<bool> as_bool() const;
  // The bytes of either string kind.
  const Bytes* string_bytes() const;
  const cos::Array* as_array() const { return std::get_if<cos::Array>(&value_); }
  cos::Array* as_array() { return std::get_if<cos::Array>(&value_); }
  const cos::Dictionary* as_dictionary() const { return std::get_if<cos::Dictionary>(&value_); }
  cos::Dictionary* as_dictionary() { return std::get_if<cos::Dictionary>(&value_); }
  const cos::Stream* as_stream() const {
    if (const auto* s = std::get_if<Box<cos::Stream>>(&value_)) return &**s;
    return nullptr;
  }
  cos::Stream* as_stream() {
    if (auto* s = std::get_if<Box<cos::Stream>>(&value_)) return &**s;
    return nullptr;
  }
  // The dictionary of a dictionary or of a stream.
  const cos::Dictionary* dictionary_or_stream_dictionary() const {
    if (const auto* stream = as_stream()) return &stream->dictionary;
    return as_dictionary();
  }
  cos::Dictionary* dictionary_or_stream_dictionary() {
    if (auto* stream = as_stream()) return &stream->dictionary;
    return as_dictionary();
  }

  const Variant& variant() const { return value_; }

  // Conversions; each fails only with PdfError::TypeMismatch.
  PdfResult<std::uint64_t> try_to_u64() const;
  PdfResult<std::string> try_to_text() const;

  static std::partial_ordering compare(const Object& a, const Object& b);
  friend bool operator==(const Object& a, const Object& b);

  Object clone() const { return *this; }

  std::string text() const;   // PDF syntax, each byte as its Latin-1 character
  std::string debug() const;  // "Number(3.0)"

 private:
  explicit Object(Variant value) : value_(std::move(value)) {}

  Variant value_;
};

// Defined once Object is complete: clang instantiates these bodies where they stand.
inline std::size_t Array::size() const { return items_.size(); }
inline bool Array::empty() const { return items_.empty(); }
inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::reserve(std::size_t entries) { entries_.reserve(entries); }

PdfResult<std::uint32_t> object_to_u32(const Object& object);

bool operator==(const Array& a, const Array& b);
bool operator==(const Dictionary& a, const Dictionary& b);
bool operator==(const Stream& a, const Stream& b);

}  // namespace pdfkiln::cos
