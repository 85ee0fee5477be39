/*
 * Records and restores where a page's annotations and patterns were before a dodge.
 * moved_objects_before stores one array and one dictionary under the keys UndoAnnots and
 * UndoPatterns. restore_moved_objects reads them back and writes each kept value onto the current
 * object. An annotation kept by reference is resolved by id and written back with update_object.
 * An inline one is found again by its index in the page's /Annots. Patterns are reached by the key
 * path Resources/Pattern/name.
 */
#include "pagemill/src/common/moved_objects.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfkiln/src/cos/path_mutate.h"

namespace pagemill::common {

namespace cos = pdfkiln::cos;

namespace {

constexpr std::string_view kAnnotationsKey = "UndoAnnots";
constexpr std::string_view kPatternsKey = "UndoPatterns";

// Shared objects are put back once, with the values the first page kept.
cos::PathOptions restoring_options() { return cos::PathOptions::defaults().create_missing(false); }

// A reference that cannot be resolved reads as null, so a broken object counts as missing rather
// than failing the record.
cos::Object resolved_or_null(cos::Document& document, const cos::Object& value) {
  auto resolved = document.resolve(value);
  return resolved.ok() ? std::move(resolved).value() : cos::Object();
}

// The value under `key` of the dictionary, references followed; null when there is no
// dictionary, no such key, or a value that cannot be read.
cos::Object resolved_entry(cos::Document& document, const cos::Dictionary* dictionary, std::string_view key) {
  const cos::Object* value = dictionary ? dictionary->get(key) : nullptr;
  return value ? resolved_or_null(document, *value) : cos::Object();
}

// The page's annotations: each as [the reference, or the index of one held in place,
// its /Rect, whether it has /OH].
cos::Array annotations_before(cos::Document& document, const cos::Dictionary& page) {
  std::vector<cos::Object> kept;
  const cos::Object annotations = resolved_entry(document, &page, "Annots");
  const cos::Array* array = annotations.as_array();
  if (array == nullptr) return cos::Array{};
  // The index counts every element, skipped ones included, so it matches the position in /Annots
  // that restore indexes.
  for (std::size_t index = 0; index < array->size(); ++index) {
    const cos::Object& element = (*array)[index];
    const cos::Object annotation = resolved_or_null(document, element);
    const cos::Dictionary* dictionary = annotation.as_dictionary();
    if (dictionary == nullptr) continue;
    // A direct dictionary has no id, so its position stands in. Annots [5 0 R, <<...>>] gives [[5
    // 0 R, rect, true/false], [1, rect, true/false]].
    kept.emplace_back(cos::Array{element.is_ref() ? element : cos::Object(index),
                                 resolved_entry(document, dictionary, "Rect"),
                                 cos::Object::boolean(dictionary->contains("OH"))});
  }
  return cos::Array(std::move(kept));
}

// The /Pattern resources of the page: each name with its /Matrix, or false for one
// without (a null value would drop the name from the dictionary).
cos::Dictionary patterns_before(cos::Document& document, const cos::Dictionary& page) {
  cos::Dictionary kept;
  const cos::Object resources = resolved_entry(document, &page, "Resources");
  const cos::Object patterns = resolved_entry(document, resources.dictionary_or_stream_dictionary(), "Pattern");
  const cos::Dictionary* names = patterns.as_dictionary();
  if (names == nullptr) return kept;
  for (const auto& [name, value] : *names) {
    const cos::Object pattern = resolved_or_null(document, value);
    const cos::Object matrix = resolved_entry(document, pattern.dictionary_or_stream_dictionary(), "Matrix");
    // Without a /Matrix the name is kept as false, and put_back removes the key then.
    kept.insert(name, matrix.is_null() ? cos::Object::boolean(false) : matrix);
  }
  return kept;
}

// Sets `key` of the dictionary to `value`, or removes it when `value` is null or false
// (the key was missing).
void put_back(cos::Dictionary& dictionary, std::string_view key, const cos::Object& value) {
  // as_bool yields no value for a non-boolean, so only a real false or a null removes the key. A
  // kept rectangle or matrix is inserted.
  if (value.is_null() || value.as_bool() == std::optional(false)) {
    dictionary.remove(key);
  } else {
    dictionary.insert(cos::Name(key), value);
  }
}

void restore_annotation(cos::Object& annotation, const cos::Array& kept) {
  cos::Dictionary* dictionary = annotation.as_dictionary();
  // An entry not of three elements is left alone.
  if (dictionary == nullptr || kept.size() != 3) return;
  put_back(*dictionary, "Rect", kept[1]);
  // /OH is only removed when it was absent before. A kept true leaves whatever /OH the annotation
  // has now.
  if (kept[2].as_bool() == std::optional(false)) dictionary->remove("OH");
}

support::Result<void> restore_annotations(cos::Document& document, cos::Dictionary& page, const cos::Array& kept) {
  for (const cos::Object& entry : kept) {
    const cos::Array* values = entry.as_array();
    if (values == nullptr || values->empty()) continue;
    if (const auto id = (*values)[0].as_ref()) {
      // An annotation that can no longer be resolved fails the whole restore, and the patterns are
      // not reached.
      cos::Object annotation = TRY(document.resolve_id(*id));
      if (annotation.as_dictionary() == nullptr) continue;
      restore_annotation(annotation, *values);
      cos::update_object(document, *id, std::move(annotation), restoring_options());
    } else if (const auto index = (*values)[0].as_number()) {
      cos::Object* annotations = page.get_mut("Annots");
      cos::Array* array = annotations ? annotations->as_array() : nullptr;
      // An index outside the current /Annots is skipped.
      if (array != nullptr && *index >= 0 && *index < static_cast<double>(array->size()))
        restore_annotation((*array)[static_cast<std::size_t>(*index)], *values);
    }
  }
  return {};
}

support::Result<void> restore_patterns(cos::Document& document, cos::Dictionary& page, const cos::Dictionary& kept) {
  for (const cos::Dictionary::Entry& entry : kept) {
    const cos::Object& matrix = entry.second;
    const cos::KeyPath path{"Resources", "Pattern", entry.first.view()};
    // A pattern no longer present is not created again, since restoring_options turns off
    // create_missing.
    TRY(cos::mutate_at_path(document, page, path, restoring_options(),
                            [&](cos::Document&, cos::Object& pattern) -> support::Result<void> {
                              // A pattern may be a stream, so its stream dictionary is the one
                              // patched.
                              if (cos::Dictionary* dictionary = pattern.dictionary_or_stream_dictionary())
                                put_back(*dictionary, "Matrix", matrix);
                              return {};
                            }));
  }
  return {};
}

}  // namespace

cos::Dictionary moved_objects_before(cos::Document& document, const cos::Dictionary& page) {
  cos::Dictionary kept;
  // Both keys are always written, even empty, so a record always has both.
  kept.insert(cos::Name(kAnnotationsKey), annotations_before(document, page));
  kept.insert(cos::Name(kPatternsKey), patterns_before(document, page));
  return kept;
}

support::Result<void> restore_moved_objects(cos::Document& document, cos::Dictionary& page,
                                            const cos::Dictionary& record) {
  // Each part is optional: a missing key or a value of the wrong type is passed over.
  const cos::Object annotations = resolved_entry(document, &record, kAnnotationsKey);
  if (const cos::Array* kept = annotations.as_array()) TRY(restore_annotations(document, page, *kept));
  const cos::Object patterns = resolved_entry(document, &record, kPatternsKey);
  if (const cos::Dictionary* kept = patterns.as_dictionary()) TRY(restore_patterns(document, page, *kept));
  return {};
}

}  // namespace pagemill::common
