#include "pdfkiln/src/cos/prefetch.h"

#include <algorithm>

namespace pdfkiln::cos {
namespace {

constexpr std::size_t kLine = 64;
// A page's entries fill about six lines; a larger block is seldom read whole.
constexpr std::size_t kLargestPrefetch = 8 * kLine;

void lines_at(const void* address, std::size_t size) {
  for (std::size_t offset = 0; offset < std::min(size, kLargestPrefetch); offset += kLine)
    __builtin_prefetch(static_cast<const char*>(address) + offset);
}

// The block an object's value starts in, or none when it lies inside the object.
const void* first_block(const Object& object) {
  switch (object.kind()) {
    case Object::Kind::Stream:
      return object.as_stream();
    case Object::Kind::Dictionary:
      return object.as_dictionary()->empty() ? nullptr : &*object.as_dictionary()->begin();
    case Object::Kind::Array:
      return object.as_array()->empty() ? nullptr : &*object.as_array()->begin();
    case Object::Kind::HexString:
    case Object::Kind::ParensString:
      return object.string_bytes()->data();
    default:
      return nullptr;
  }
}

// How much of that block is worth asking for: a string's first line serves its kind of
// use (comparisons mostly end there).
std::size_t first_block_size(const Object& object) {
  switch (object.kind()) {
    case Object::Kind::Stream:
      return sizeof(Stream);
    case Object::Kind::Dictionary:
      return object.as_dictionary()->size() * sizeof(Dictionary::Entry);
    case Object::Kind::Array:
      return object.as_array()->size() * sizeof(Object);
    default:
      return kLine;
  }
}

}  // namespace

void ObjectPrefetch::own_block(const Object& object) {
  if (const void* block = first_block(object)) lines_at(block, first_block_size(object));
}

void ObjectPrefetch::blocks_pointed_to(const Object& object) {
  // A stream's dictionary entries and its data: two lines of each cover a page's stream.
  if (const Stream* stream = object.as_stream()) {
    if (!stream->dictionary.empty()) lines_at(&*stream->dictionary.begin(), 2 * kLine);
    if (const auto* memory = std::get_if<InMemory>(&stream->source); memory != nullptr && !memory->bytes.empty())
      lines_at(memory->bytes.data(), 2 * kLine);
  } else if (const Dictionary* dictionary = object.as_dictionary()) {
    for (const auto& entry : *dictionary) own_block(entry.second);
  } else if (const Array* array = object.as_array()) {
    for (const Object& item : *array) own_block(item);
  }
}

}  // namespace pdfkiln::cos
