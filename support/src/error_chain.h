#pragma once

#include <any>
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/src/io_error.h"

namespace support {

// One root error under any number of context texts. The root keeps its type so that
// the protocol boundary can ask "is there a PdfError / an IoError in here?" however
// many layers were added on the way up.
class ErrorChain {
 public:
  // The root's text is taken at construction, so the chain never needs to know how to
  // print the root's type.
  template <class Root>
  static ErrorChain from_root(Root root, std::string root_text) {
    ErrorChain chain;
    chain.root_ = std::make_shared<const std::any>(std::move(root));
    chain.texts_.push_back(std::move(root_text));
    return chain;
  }

  static ErrorChain message(std::string text);

  // Any error type that has a `describe_error` found by argument-dependent lookup
  // becomes a root implicitly, so that TRY can lift it into a chain.
  template <class Root>
    requires(!std::same_as<std::remove_cvref_t<Root>, ErrorChain> &&
             requires(const Root& root) {
               { describe_error(root) } -> std::convertible_to<std::string>;
             })
  ErrorChain(Root root)  // NOLINT(google-explicit-constructor)
      : ErrorChain(from_root(root, describe_error(root))) {}

  ErrorChain context(std::string text) &&;
  ErrorChain context(std::string text) const&;

  template <class T>
  const T* find() const {
    return root_ ? std::any_cast<T>(root_.get()) : nullptr;
  }

  // The outermost text.
  const std::string& text() const { return texts_.back(); }
  // Every layer's text, outermost first.
  std::vector<std::string> chain() const;

 private:
  ErrorChain() = default;

  std::shared_ptr<const std::any> root_;
  std::vector<std::string> texts_;  // root first, outermost last
};

}  // namespace support
