#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

// Object::compare's order as plain byte order: an object written as its key compares
// with another's key, byte by byte, as the objects compare, and no object's key begins
// another's. Sorting many objects by their keys reads each object once instead of at
// every comparison. Objects that hold a not-a-number have no place in that order.
//
// A key stops after `limit` bytes (a large stream would otherwise be copied whole);
// a key that stopped decides only where it differs from the other before its end.
struct OrderKey {
  std::vector<std::uint8_t> bytes;
  bool cut = false;
};
OrderKey order_key(const Object& object, std::size_t limit);

// The order of two objects by their keys; unordered when the keys end before they
// differ and one of them was cut, so that the caller compares the objects themselves.
std::partial_ordering compare_keys(const OrderKey& a, const OrderKey& b);

}  // namespace pdfkiln::cos
