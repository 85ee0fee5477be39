#pragma once

#include <cassert>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdfkiln::cos {

// The chain of dictionary keys that leads from a root dictionary (almost always the
// trailer) to a value: Root, Pages, Count is the page count. Keys are compared byte for
// byte with dictionary keys. A path always has at least one key.
class KeyPath {
 public:
  KeyPath(std::initializer_list<std::string_view> keys) : keys_(keys.begin(), keys.end()) {
    assert(!keys_.empty());
  }
  explicit KeyPath(std::vector<std::string> keys) : keys_(std::move(keys)) { assert(!keys_.empty()); }

  std::span<const std::string> keys() const { return keys_; }
  const std::string& first() const { return keys_.front(); }

  // "/Root/PieceInfo/Numbrell/Fonts", each byte as the character of the same code.
  std::string display() const;

  friend bool operator==(const KeyPath&, const KeyPath&) = default;

 private:
  std::vector<std::string> keys_;
};

}  // namespace pdfkiln::cos
