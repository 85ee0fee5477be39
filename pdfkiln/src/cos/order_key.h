#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

// Object::compare's order as plain byte order: an object written as its key compares
// with another's key, byte by byte, as the objects compare, and no object's key begins
// another's. Sorting many objects by their keys reads each object once instead of at
// every comparison. Objects that hold a not-a-number have no place in that order.
//
// The keys of many objects lie side by side in a few large blocks, numbered in the order
// they were added, so that sorting them reads memory that lies together rather than a
// block per key.
// A key stops after `limit` bytes (a large stream would otherwise be copied whole);
// a key that stopped decides only where it differs from the other before its end.
class OrderKeys {
 public:
  explicit OrderKeys(std::size_t limit) : limit_(limit) {}

  void add(const Object& object);
  std::size_t size() const { return keys_.size(); }

  // The order of two keys; unordered when they end before they differ and one of them
  // was cut, so that the caller compares the objects themselves.
  std::partial_ordering compare(std::size_t a, std::size_t b) const;

  // Whether key `a` comes before key `b`; `cut_before(a, b)` decides where the keys
  // leave it open.
  using CutBefore = std::function<bool(std::size_t, std::size_t)>;
  bool before(std::size_t a, std::size_t b, const CutBefore& cut_before) const;

  // Puts the key numbers in `order` in the order of their keys, which must all differ
  // as objects, as `before` orders them. The bytes that
  // all keys of a stretch share are passed over once, and the stretch is ordered by the
  // eight bytes after them, so that keys which agree for long are not compared from
  // their beginnings at every step.
  void sort(std::vector<std::size_t>& order, const CutBefore& cut_before) const;

 private:
  struct Key {
    const std::uint8_t* data;
    std::size_t size;
    bool cut;
  };
  // As compare and before, for keys known to agree in their first `from` bytes.
  std::partial_ordering compare_from(std::size_t a, std::size_t b, std::size_t from) const;
  bool before_from(std::size_t a, std::size_t b, std::size_t from, const CutBefore& cut_before) const;
  std::span<const std::uint8_t> bytes_of(std::size_t key) const { return {keys_[key].data, keys_[key].size}; }
  // Room for `size` more bytes that lie together; blocks once filled are never moved,
  // as a growing vector would copy all keys made so far.
  std::uint8_t* room_for(std::size_t size);

  std::size_t limit_;
  std::vector<std::uint8_t> scratch_;  // the key being made
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::uint8_t* next_ = nullptr;
  std::uint8_t* block_end_ = nullptr;
  std::vector<Key> keys_;
};

}  // namespace pdfkiln::cos
