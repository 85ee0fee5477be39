/*
 * Implements the object model's containers, conversions, equality and total order. Dictionaries
 * keep their entries sorted by the name key order: insert finds its place by binary search, and
 * lookups in small dictionaries scan instead. Equality and compare both walk two dictionaries
 * entry by entry, which works because both sides are sorted the same way. compare orders objects
 * by variant index first, then within a kind, recursing into arrays, dictionaries and streams.
 */
#include "pdfkiln/src/cos/object.h"

#include <algorithm>

#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

// ---- IndirectId ----

std::string IndirectId::text() const {
  return std::to_string(object) + " " + std::to_string(generation) + " R";
}

std::string IndirectId::debug() const {
  return "IndirectId { object: " + std::to_string(object) + ", generation: " + std::to_string(generation) +
         " }";
}

// ---- Array ----

Array::Array(std::initializer_list<Object> items) : items_(items) {}
Array::Array(std::vector<Object> items) : items_(std::move(items)) {}

// Moves the array out of the object when it holds one; any other kind yields a type-mismatch error
// naming what it was.
PdfResult<Array> Array::try_from(Object object) {
  if (auto* array = object.as_array()) return std::move(*array);
  return PdfError::type_mismatch("Array", object.type_name());
}

Object& Array::operator[](std::size_t i) { return items_[i]; }
const Object& Array::operator[](std::size_t i) const { return items_[i]; }
void Array::push(Object object) { items_.push_back(std::move(object)); }

// ---- Dictionary ----

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  // Goes through insert so the entries end up sorted; a key given twice keeps the last value.
  for (const Entry& entry : entries) insert(entry.first, entry.second);
}

PdfResult<Dictionary> Dictionary::try_from_object(Object object) {
  if (auto* dict = object.as_dictionary()) return std::move(*dict);
  return PdfError::type_mismatch("Dictionary", object.type_name());
}

namespace {
// Lookups need only a probe name; keeping it inline avoids an allocation.
struct EntryKeyLess {
  // Argument order fits lower_bound: the stored entry first, the probe name second.
  bool operator()(const Dictionary::Entry& entry, const Name& key) const {
    return Name::cmp(entry.first, key) < 0;
  }
};

// Small dictionaries, nearly all of a file's, are searched through: a test of equality
// costs less than the key order, which puts Type and Subtype first.
constexpr std::size_t kSearchedThrough = 8;

template <class Entries>
auto find_entry(Entries& entries, std::string_view key) {
  // Keys are unique, so equality on the view finds the same entry the binary search would; for
  // eight or fewer entries the scan avoids Name::cmp's rank checks.
  if (entries.size() <= kSearchedThrough)
    return std::ranges::find_if(entries, [&](const Dictionary::Entry& entry) { return entry.first.view() == key; });
  // from_static borrows the key's bytes without copying, so the probe must not outlive this call;
  // the search needs a Name because the entries are sorted by Name::cmp, not by bytes.
  const Name probe = Name::from_static(key);
  const auto it = std::lower_bound(entries.begin(), entries.end(), probe, EntryKeyLess{});
  // lower_bound gives the first entry not ordered before the key; that entry is the key only when
  // the names are equal, otherwise the key is absent.
  return (it != entries.end() && it->first == probe) ? it : entries.end();
}

}  // namespace

std::vector<Dictionary::Entry>::iterator Dictionary::find(std::string_view key) { return find_entry(entries_, key); }

std::vector<Dictionary::Entry>::const_iterator Dictionary::find(std::string_view key) const {
  return find_entry(entries_, key);
}

const Object* Dictionary::get(std::string_view key) const {
  auto it = find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

Object* Dictionary::get_mut(std::string_view key) {
  auto it = find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void Dictionary::insert(Name key, Object value) {
  // Example: inserting Subtype into {Type, A} places it between them, because its rank puts it
  // second.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, EntryKeyLess{});
  // An existing key keeps its position and takes the new value, so keys stay unique.
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

std::optional<Object> Dictionary::remove(std::string_view key) {
  auto it = find(key);
  if (it == entries_.end()) return std::nullopt;
  // The value is moved out before erase, which shifts the later entries down one place.
  Object value = std::move(it->second);
  entries_.erase(it);
  return value;
}

// ---- Object ----

Object Object::parens_string(std::string_view text) {
  return parens_string(Bytes(text.begin(), text.end()));
}

const char* Object::type_name() const {
  switch (kind()) {
    case Kind::Name:
      return "/name";
    case Kind::HexString:
    case Kind::ParensString:
      return "string";
    case Kind::Null:
      return "null";
    case Kind::True:
    case Kind::False:
      return "bool";
    case Kind::Number:
      return "number";
    case Kind::Array:
      return "array";
    case Kind::Ref:
      return "indirect reference";
    case Kind::Dictionary:
      return "dictionary";
    case Kind::Stream:
      return "stream";
  }
  // Unreached for any valid Kind; it gives the function a return on every path.
  return "null";
}

// Streams and references return false, as does a dictionary whose Type names Page, Pages or
// Catalog; any other object, including a dictionary whose Type is not a name, returns true.
bool Object::can_go_in_object_stream() const {
  if (kind() == Kind::Stream || kind() == Kind::Ref) return false;
  if (const auto* dict = as_dictionary()) {
    if (const auto* type = dict->get("Type"); type && type->as_name()) {
      const std::string_view name = type->as_name()->view();
      return name != "Page" && name != "Pages" && name != "Catalog";
    }
  }
  return true;
}

std::optional<bool> Object::as_bool() const {
  if (kind() == Kind::True) return true;
  if (kind() == Kind::False) return false;
  return std::nullopt;
}

const Bytes* Object::string_bytes() const {
  if (const auto* s = std::get_if<HexString>(&value_)) return &s->bytes;
  if (const auto* s = std::get_if<ParensString>(&value_)) return &s->bytes;
  return nullptr;
}

PdfResult<std::uint64_t> Object::try_to_u64() const {
  // A negative or NaN number gives 0 and a too-large one gives the maximum; only a non-number
  // fails.
  if (const Number* n = number()) return n->saturating_u64();
  return PdfError::type_mismatch("number", type_name());
}

PdfResult<std::uint32_t> object_to_u32(const Object& object) {
  if (const Number* n = object.number()) return n->saturating_u32();
  return PdfError::type_mismatch("number", object.type_name());
}

PdfResult<std::string> Object::try_to_text() const {
  if (const Bytes* bytes = string_bytes())
    return support::lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return PdfError::type_mismatch("string", type_name());
}

// ---- Equality ----

bool operator==(const Array& a, const Array& b) { return a.items() == b.items(); }

bool operator==(const Dictionary& a, const Dictionary& b) {
  // Sizes are checked first so std::equal never reads past b's end; because both are sorted the
  // same way, equal dictionaries line up entry by entry.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && x.second == y.second;
         });
}

bool operator==(const Stream& a, const Stream& b) {
  // File sources are equal only at the same offset, and their bytes are not read; a file stream
  // never equals an in-memory one, even with the same data.
  if (!(a.dictionary == b.dictionary)) return false;
  const auto* ma = std::get_if<InMemory>(&a.source);
  const auto* mb = std::get_if<InMemory>(&b.source);
  if (ma && mb) return ma->bytes == mb->bytes;
  const auto* fa = std::get_if<FileSource>(&a.source);
  const auto* fb = std::get_if<FileSource>(&b.source);
  return fa && fb && fa->offset == fb->offset;
}

bool operator==(const Object& a, const Object& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Object::Kind::Name:
      return *a.as_name() == *b.as_name();
    case Object::Kind::HexString:
    case Object::Kind::ParensString:
      return *a.string_bytes() == *b.string_bytes();
    case Object::Kind::Null:
    case Object::Kind::True:
    case Object::Kind::False:
      // These kinds carry no value, so matching kinds is enough.
      return true;
    case Object::Kind::Number:
      // Goes through Number::compare, so 3 and 3.0 are equal: both have the same double and the
      // same tie key, a distance of 0.
      return *a.number() == *b.number();
    case Object::Kind::Array:
      return *a.as_array() == *b.as_array();
    case Object::Kind::Ref:
      return *a.as_ref() == *b.as_ref();
    case Object::Kind::Dictionary:
      return *a.as_dictionary() == *b.as_dictionary();
    case Object::Kind::Stream:
      return *a.as_stream() == *b.as_stream();
  }
  return false;
}

// ---- Order ----

namespace {

std::partial_ordering compare_bytes(const Bytes& a, const Bytes& b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

std::partial_ordering compare_dictionaries(const Dictionary& a, const Dictionary& b) {
  auto ia = a.begin();
  auto ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    // Keys first, then values, position by position, and the first difference decides. Example: {A
    // 1} comes before {A 1 B 2}, because the loop ends equal and the smaller size wins.
    if (auto c = Name::cmp(ia->first, ib->first); c != 0) return c;
    if (auto c = Object::compare(ia->second, ib->second); c != 0) return c;
  }
  return a.size() <=> b.size();
}

std::partial_ordering compare_sources(const StreamSource& a, const StreamSource& b) {
  const bool a_file = std::holds_alternative<FileSource>(a);
  const bool b_file = std::holds_alternative<FileSource>(b);
  // Any file source comes before any in-memory one; file sources order by offset, in-memory ones
  // by their bytes.
  if (a_file != b_file) return a_file ? std::partial_ordering::less : std::partial_ordering::greater;
  if (a_file) return std::get<FileSource>(a).offset <=> std::get<FileSource>(b).offset;
  return compare_bytes(std::get<InMemory>(a).bytes, std::get<InMemory>(b).bytes);
}

}  // namespace

std::partial_ordering Object::compare(const Object& a, const Object& b) {
  // Different kinds order by variant index, which is the Kind declaration order. Any name comes
  // before any number, any number before any dictionary, and True (4) before False (5).
  if (a.kind() != b.kind()) return a.value_.index() <=> b.value_.index();
  switch (a.kind()) {
    case Kind::Name:
      return Name::cmp(*a.as_name(), *b.as_name());
    case Kind::HexString:
    case Kind::ParensString:
      return compare_bytes(*a.string_bytes(), *b.string_bytes());
    case Kind::Null:
    case Kind::True:
    case Kind::False:
      // Reached only when both objects are the same one of these kinds, which carry no value.
      return std::partial_ordering::equivalent;
    case Kind::Number:
      // A NaN real makes this unordered, because the double comparison inside Number::compare
      // returns that.
      return Number::compare(*a.number(), *b.number());
    case Kind::Array: {
      const auto& x = a.as_array()->items();
      const auto& y = b.as_array()->items();
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (auto c = compare(x[i], y[i]); c != 0) return c;
      return x.size() <=> y.size();
    }
    case Kind::Ref:
      // IndirectId's defaulted order: object number first, then generation.
      return *a.as_ref() <=> *b.as_ref();
    case Kind::Dictionary:
      return compare_dictionaries(*a.as_dictionary(), *b.as_dictionary());
    case Kind::Stream: {
      // The dictionary decides first; only streams with equivalent dictionaries fall back to their
      // sources.
      if (auto c = compare_dictionaries(a.as_stream()->dictionary, b.as_stream()->dictionary); c != 0) return c;
      return compare_sources(a.as_stream()->source, b.as_stream()->source);
    }
  }
  // Unreached for any valid Kind.
  return std::partial_ordering::unordered;
}

}  // namespace pdfkiln::cos
