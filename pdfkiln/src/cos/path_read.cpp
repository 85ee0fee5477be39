/*
 * Reads values along key paths from a root dictionary. walk steps key by key and resolves any
 * reference met on the way. It gives Null when a key is missing or a step lands on anything but a
 * dictionary. get_at_path returns the end value as it stands, while the typed getters resolve it
 * too and then convert it: numbers go through read_number, and arrays, dictionaries and text are
 * taken out of the object. A value of the wrong kind goes to mismatch.
 */
#include "pdfkiln/src/cos/path_read.h"

#include <optional>

#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

constexpr const char* kPathReadTarget = "pdfkiln::cos::path";

void log_not_found(std::string_view key, const std::string& container_text) {
  support::log_debug(kPathReadTarget, "failed to find {} in {}", Name(key).text(), container_text);
}

// The value at the end of the path, Null when the walk cannot get there. With
// resolve_end a reference at the end is followed too.
Result<Object> walk(Resolver& resolver, const Dictionary& root, const KeyPath& path, bool resolve_end) {
  const auto keys = path.keys();
  const Dictionary* dictionary = &root;
  // Holds the object a mid-path reference resolved to, so that `dictionary` can point into it for
  // the next step.
  Object read_through_reference;
  // The loop ends only by a return: at the last key, at a missing key, or at a step into a
  // non-dictionary. For Root/Pages/Count, i=0 finds Root, i=1 finds Pages, and i=2 returns Count's
  // value.
  for (std::size_t i = 0;; ++i) {
    const Object* value = dictionary->get(keys[i]);
    if (!value) {
      // Checking the level first avoids building the container's text when debug output is off.
      if (support::log_enabled(support::LogLevel::Debug)) log_not_found(keys[i], dictionary->text());
      return Object();
    }
    // get_at_path passes false, so a reference at the end comes back unresolved.
    if (i + 1 == keys.size()) return resolve_end ? resolver.resolve(*value) : Result<Object>(*value);
    if (value->is_ref()) {
      // The resolve runs before the assignment below, because `value` may point into the object
      // that assignment replaces.
      Object resolved = TRY(resolver.resolve(*value));
      read_through_reference = std::move(resolved);
      value = &read_through_reference;
    }
    dictionary = value->as_dictionary();
    if (!dictionary) {
      // Logs the next key, the one that could not be looked up.
      if (support::log_enabled(support::LogLevel::Debug)) log_not_found(keys[i + 1], value->text());
      return Object();
    }
  }
}

// The type-mismatch error, with a warning unless the value is simply absent.
ErrorChain mismatch(const char* expected, const Object& found) {
  // A Null here is usually a path walk that found nothing, so only other kinds warn.
  if (!found.is_null()) support::log_warn(kPathReadTarget, "expected {}, found {}", expected, found.type_name());
  return PdfError::type_mismatch(expected, found.type_name());
}

template <class Convert>
auto read_number(Resolver& resolver, const Dictionary& root, const KeyPath& path, const char* expected,
                 Convert convert) -> Result<decltype(convert(Number(0.0)))> {
  // A missing path reads as Null, which has no number, so it fails as a mismatch rather than
  // giving 0.
  const Object value = TRY(walk(resolver, root, path, true));
  const Number* number = value.number();
  if (!number) return mismatch(expected, value);
  return convert(*number);
}

}  // namespace

Result<Object> get_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  return walk(resolver, root, path, false);
}

Result<double> get_f64_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  return read_number(resolver, root, path, "f64", [](const Number& n) { return n.value(); });
}

Result<std::uint64_t> get_u64_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  return read_number(resolver, root, path, "u64",
                     [](const Number& n) { return n.saturating_u64(); });
}

Result<std::size_t> get_usize_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  // The saturated 64-bit value is cast, so where size_t is 64 bits this matches get_u64_at_path.
  return read_number(resolver, root, path, "usize",
                     [](const Number& n) { return static_cast<std::size_t>(n.saturating_u64()); });
}

Result<std::uint32_t> get_u32_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  return read_number(resolver, root, path, "u32",
                     [](const Number& n) { return n.saturating_u32(); });
}

Result<Array> get_array_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  Object value = TRY(walk(resolver, root, path, true));
  // Moves the array out of the local copy, so no second copy is made.
  if (Array* array = value.as_array()) return std::move(*array);
  return mismatch("pdfkiln::cos::array::Array", value);
}

Result<Dictionary> get_dictionary_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  Object value = TRY(walk(resolver, root, path, true));
  if (Dictionary* dictionary = value.as_dictionary()) return std::move(*dictionary);
  return mismatch("pdfkiln::cos::dictionary::Dictionary", value);
}

Result<std::string> get_text_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path) {
  const Object value = TRY(walk(resolver, root, path, true));
  // Only objects with string bytes reach try_to_text; anything else is a mismatch.
  if (value.string_bytes()) return value.try_to_text().value();
  return mismatch("string", value);
}

}  // namespace pdfkiln::cos
