#pragma once

#include <cstddef>
#include <vector>

namespace pdfkiln::cos {

// A sequence that grows in blocks of `kBlockSize` elements, so that an element never
// moves once placed: a vector moves all its elements each time it grows, which for the
// many objects of a long document is a large share of all the memory written.
template <class T, std::size_t kBlockSize = 1024>
class StableVector {
 public:
  std::size_t size() const { return size_; }

  T& operator[](std::size_t index) { return blocks_[index / kBlockSize][index % kBlockSize]; }
  const T& operator[](std::size_t index) const { return blocks_[index / kBlockSize][index % kBlockSize]; }

  void push_back(T value) {
    // A block is filled in place and never grows past the room it was given.
    if (size_ == blocks_.size() * kBlockSize) blocks_.emplace_back().reserve(kBlockSize);
    blocks_.back().push_back(std::move(value));
    ++size_;
  }

 private:
  // Each block is destroyed first element first, as a vector is: memory is given back
  // in the order it was taken.
  std::vector<std::vector<T>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace pdfkiln::cos
