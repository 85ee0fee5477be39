#pragma once

#include <cstddef>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

// A long document's objects outgrow the processor's caches long before they are written,
// and the passes after the page walk reach them in number order, which is not the order
// they lie in memory: the duplicate merge numbers the new streams by their content. Each
// object is a chain of blocks (a stream, its dictionary's entries, its data; a page's
// entries, its arrays and resources), so every one costs several waits on memory in a
// row. Asked for ahead in two steps, first the object's own block and then, once that is
// at hand, the blocks it points to, the waits of many objects overlap. A block is asked
// for whole, up to a few lines.
class ObjectPrefetch {
 public:
  // Call at step `step` of a loop over `entries`, whose elements point to their objects
  // with `object`; costs a few loads and never changes what the loop does.
  template <class Entries>
  static void ahead_of(std::size_t step, const Entries& entries) {
    if (step + kFar < entries.size()) own_block(*entries[step + kFar].object);
    if (step + kNear < entries.size()) blocks_pointed_to(*entries[step + kNear].object);
  }

 private:
  static constexpr std::size_t kFar = 16;
  static constexpr std::size_t kNear = 8;

  static void own_block(const Object& object);
  static void blocks_pointed_to(const Object& object);
};

}  // namespace pdfkiln::cos
