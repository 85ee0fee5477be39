#pragma once

#include <cstddef>
#include <memory>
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
    if (size_ == blocks_.size() * kBlockSize) blocks_.push_back(std::make_unique<T[]>(kBlockSize));
    (*this)[size_++] = std::move(value);
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace pdfkiln::cos
