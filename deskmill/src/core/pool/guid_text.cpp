#include "deskmill/src/core/pool/guid_text.h"

#include "support/src/random_text.h"

namespace deskmill {

std::string NewGuidText() {
  // A random (version 4) GUID of the standard variant: 122 random bits among the 128.
  std::string digits = support::random_text(32, "0123456789ABCDEF");
  digits[12] = '4';
  digits[16] = support::random_text(1, "89AB").front();
  return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
         '-' + digits.substr(20);
}

}  // namespace deskmill
