#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/keypath.h"
#include "pdfkiln/src/cos/object.h"

// The mutating walk along key paths: it can create what is missing on the way, runs the
// caller's mutator on the value at the end, and writes every object it reached through
// a reference back into the document, the deepest first.
namespace pdfkiln::cos {

// Three flags, one byte each of a 32-bit value, create_missing in the lowest byte.
class PathOptions {
 public:
  // All three flags set.
  static PathOptions defaults() { return PathOptions(0x010101); }
  static PathOptions none() { return PathOptions(0); }

  // A missing key is added as Null, and a non-container where the path goes on becomes
  // a new empty dictionary.
  bool create_missing() const { return flag(0); }
  // Objects written back keep their first change (Document::store_changed_object_keep_first).
  bool keep_first_update() const { return flag(1); }
  // A dictionary created on the way becomes a new indirect object.
  bool create_indirect() const { return flag(2); }

  PathOptions create_missing(bool on) const { return with(0, on); }
  PathOptions keep_first_update(bool on) const { return with(1, on); }
  PathOptions create_indirect(bool on) const { return with(2, on); }

  friend bool operator==(PathOptions, PathOptions) = default;

 private:
  explicit PathOptions(std::uint32_t bits) : bits_(bits) {}
  bool flag(int byte) const { return ((bits_ >> (8 * byte)) & 0xff) != 0; }
  PathOptions with(int byte, bool on) const {
    const std::uint32_t mask = 0xffu << (8 * byte);
    return PathOptions((bits_ & ~mask) | (on ? 1u << (8 * byte) : 0u));
  }

  std::uint32_t bits_;
};

// Stores the object as the id's changed object, in the first-update-wins mode when the
// options ask for it.
void update_object(Document& document, IndirectId id, Object object, PathOptions options);

// The walk itself, with the mutator's result kept by the caller: true when the mutator
// ran, false when the walk ended before the end of the path.
using PathVisitor = std::function<Result<void>(Document&, Object&)>;
Result<bool> visit_at_path(Document& document, Dictionary& root, const KeyPath& path, PathOptions options,
                           const PathVisitor& visit);
// The same walk on a copy of the trailer, which replaces the trailer on success.
Result<bool> visit_trailer_at_path(Document& document, const KeyPath& path, PathOptions options,
                                   const PathVisitor& visit);

namespace detail {
template <class R>
struct MutatorResult;
template <class T>
struct MutatorResult<support::Result<T>> {
  using type = T;
};
template <class F>
using mutator_value_t = typename MutatorResult<std::invoke_result_t<F&, Document&, Object&>>::type;

template <class F, class Walk>
auto run_mutator(F& mutator, Walk&& walk) -> Result<mutator_value_t<F>> {
  using T = mutator_value_t<F>;
  if constexpr (std::is_void_v<T>) {
    auto walked = walk([&](Document& document, Object& value) -> Result<void> { return mutator(document, value); });
    if (!walked.ok()) return std::move(walked).error();
    return {};
  } else {
    T result{};
    auto walked = walk([&](Document& document, Object& value) -> Result<void> {
      auto produced = mutator(document, value);
      if (!produced.ok()) return std::move(produced).error();
      result = std::move(produced).value();
      return {};
    });
    if (!walked.ok()) return std::move(walked).error();
    return result;
  }
}
}  // namespace detail

// Walks `root` along the path and runs the mutator (Document&, Object&) -> Result<T> on
// the value at the end. Gives the mutator's value, or T{} when the walk ended early.
template <class F>
auto mutate_at_path(Document& document, Dictionary& root, const KeyPath& path, PathOptions options, F&& mutator)
    -> Result<detail::mutator_value_t<F>> {
  return detail::run_mutator(mutator, [&](const PathVisitor& visit) {
    return visit_at_path(document, root, path, options, visit);
  });
}

// As above from the document's trailer, through a copy that replaces the trailer only
// when the walk succeeds.
template <class F>
auto mutate_at_path(Document& document, const KeyPath& path, PathOptions options, F&& mutator)
    -> Result<detail::mutator_value_t<F>> {
  return detail::run_mutator(mutator, [&](const PathVisitor& visit) {
    return visit_trailer_at_path(document, path, options, visit);
  });
}

// Stores a Type1 font dictionary with the base font under the id and appends a reference
// to it to /Root/PieceInfo/Numbrell/Fonts, creating what is missing as new objects.
Result<void> mutate_fonts_dictionary(Document& document, IndirectId font, std::string_view base_font);

}  // namespace pdfkiln::cos
