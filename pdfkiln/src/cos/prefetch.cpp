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

struct Block {
  const void* address = nullptr;
  std::size_t size = 0;
};

// The block an object's value starts in, none when it lies inside the object, and how
// much of it is worth asking for: a string's first line serves its use (comparisons
// mostly end there).
Block first_block(const Object& object) {
  switch (object.kind()) {
    case Object::Kind::Stream:
      return {object.as_stream(), sizeof(Stream)};
    case Object::Kind::Dictionary: {
      const Dictionary& dictionary = *object.as_dictionary();
      if (dictionary.empty()) return {};
      return {&*dictionary.begin(), dictionary.size() * sizeof(Dictionary::Entry)};
    }
    case Object::Kind::Array: {
      const Array& array = *object.as_array();
      if (array.empty()) return {};
      return {&*array.begin(), array.size() * sizeof(Object)};
    }
    case Object::Kind::HexString:
    case Object::Kind::ParensString:
      return {object.string_bytes()->data(), kLine};
    default:
      return {};
  }
}

}  // namespace

void ObjectPrefetch::own_block(const Object& object) {
  if (const Block block = first_block(object); block.address != nullptr) lines_at(block.address, block.size);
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
