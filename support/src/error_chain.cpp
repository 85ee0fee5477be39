/*
 * Builds and extends the list of texts: each context call appends a layer after the root text, and
 * chain() returns the list reversed, so the outermost comes first.
 */
#include "support/src/error_chain.h"

namespace support {

ErrorChain ErrorChain::message(std::string text) {
  ErrorChain chain;
  chain.texts_.push_back(std::move(text));
  return chain;
}

ErrorChain ErrorChain::context(std::string text) && {
  texts_.push_back(std::move(text));
  return std::move(*this);
}

// Copies, so the original chain is left as it was; the root's shared_ptr is shared by both.
ErrorChain ErrorChain::context(std::string text) const& {
  ErrorChain copy = *this;
  return std::move(copy).context(std::move(text));
}

std::vector<std::string> ErrorChain::chain() const {
  return {texts_.rbegin(), texts_.rend()};
}

}  // namespace support
