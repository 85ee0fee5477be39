#include "pdfkiln/src/cos/prefetch.h"

namespace pdfkiln::cos {
namespace {

// A stream's parts, its dictionary's entries or its data, span two cache lines as often
// as not.
void lines_at(const void* address) {
  __builtin_prefetch(address);
  __builtin_prefetch(static_cast<const char*>(address) + 64);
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

}  // namespace

void ObjectPrefetch::own_block(const Object& object) {
  if (const void* block = first_block(object)) __builtin_prefetch(block);
}

void ObjectPrefetch::blocks_pointed_to(const Object& object) {
  if (const Stream* stream = object.as_stream()) {
    if (!stream->dictionary.empty()) lines_at(&*stream->dictionary.begin());
    if (const auto* memory = std::get_if<InMemory>(&stream->source); memory != nullptr && !memory->bytes.empty())
      lines_at(memory->bytes.data());
  } else if (const Dictionary* dictionary = object.as_dictionary()) {
    for (const auto& entry : *dictionary) own_block(entry.second);
  } else if (const Array* array = object.as_array()) {
    for (const Object& item : *array) own_block(item);
  }
}

}  // namespace pdfkiln::cos
