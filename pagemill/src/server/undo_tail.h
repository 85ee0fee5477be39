#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pagemill::server {

// Reads what follows an undo marker, in pieces, and tells whether cutting at the marker
// removes only our own save: the bytes after the marker must hold at most one
// cross-reference section ("startxref"), and when they hold one, "%%EOF" after it ends
// the file (white space aside). A second update means another program changed the file
// after our save; cutting would silently throw that change away.
class UpdateTailScan {
 public:
  void feed(std::span<const std::uint8_t> bytes);
  bool only_our_update() const;

 private:
  bool ends_with(std::string_view word) const;

  std::array<char, 9> last_{};  // the last bytes seen, oldest first
  std::size_t seen_ = 0;
  std::size_t sections_ = 0;
  bool eof_after_section_ = false;
  bool bytes_after_eof_ = false;
};

}  // namespace pagemill::server
