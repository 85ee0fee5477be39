/*
 * Renders the path as a slash before each key, read as Latin-1 and returned as UTF-8.
 */
#include "pdfkiln/src/cos/keypath.h"

#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

std::string KeyPath::display() const {
  std::string bytes;
  for (const std::string& key : keys_) {
    bytes += '/';
    bytes += key;
  }
  return support::latin1_to_utf8(bytes);
}

}  // namespace pdfkiln::cos
