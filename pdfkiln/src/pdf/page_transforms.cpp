/*
 * Moves a page's patterns and annotations by the same matrix as its content when the page is
 * transformed. Each pattern's /Matrix is rewritten through mutate_at_path, with the pattern's own
 * matrix applied first; annotation rectangles are mapped through Rectangle::transform, and each
 * annotation's former height is recorded under /OH. Annotations held by reference are resolved,
 * changed as a copy and stored back with update_object under keep-first-update options, so an
 * annotation shared by pages moves once.
 */
#include "pdfkiln/src/pdf/page_transforms.h"

#include <vector>

#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kPathTarget = "pdfkiln::cos::path";

}  // namespace

Result<void> mutate_pattern_matrices(cos::Document& document, cos::Object& patterns, const Matrix& matrix) {
  cos::Dictionary* dictionary = patterns.as_dictionary();
  // A value that is not a dictionary succeeds with nothing changed.
  if (dictionary == nullptr) return {};
  // The pattern's own matrix applies first; a pattern without one gets the matrix itself.
  const auto move_pattern = [&matrix](cos::Document& doc, cos::Object& value) -> Result<void> {
    // A pattern without /Matrix counts as the identity, so it gets the matrix itself.
    if (value.is_null()) {
      value = cos::Object::from_matrix(matrix);
      return {};
    }
    const Matrix own = TRY(Matrix::from_object(doc, value));
    value = cos::Object::from_matrix(Matrix::concat(matrix, own));
    return {};
  };
  // The keys are copied first, so the loop does not walk the dictionary that mutate_at_path is
  // handed to change.
  std::vector<std::string> keys;
  for (const auto& entry : *dictionary) keys.emplace_back(entry.first.view());
  for (const std::string& key : keys) {
    const cos::KeyPath path{key, "Matrix"};
    if (support::log_enabled(support::LogLevel::Trace)) support::log_trace(kPathTarget, "mutating {}", path.display());
    // The first failing pattern ends the loop; patterns changed before it stay changed.
    TRY(cos::mutate_at_path(document, *dictionary, path, cos::PathOptions::defaults(), move_pattern));
  }
  return {};
}

Result<void> mutate_array_elements(cos::Document& document, cos::Object& annotations, const Matrix& matrix) {
  cos::Array* array = annotations.as_array();
  if (array == nullptr) return {};
  if (support::log_enabled(support::LogLevel::Trace))
    support::log_trace(kPathTarget, "mutating {}", annotations.text());
  // Keep-first-update makes a second page sharing an annotation leave its first move in place.
  const cos::PathOptions options = cos::PathOptions::none().keep_first_update(true).create_indirect(true);
  for (cos::Object& element : *array) {
    const auto id = element.as_ref();
    // A direct annotation is changed in place inside the array.
    if (!id) {
      transform_annotation_rect(document, element, matrix, options);
      continue;
    }
    // A failed resolve ends the loop; earlier annotations stay changed.
    cos::Object annotation = TRY(document.resolve_id(*id));
    transform_annotation_rect(document, annotation, matrix, options);
    cos::update_object(document, *id, std::move(annotation), options);
  }
  return {};
}

void transform_annotation_rect(cos::Document& document, cos::Object& annotation, const Matrix& matrix,
                               cos::PathOptions options) {
  if (support::log_enabled(support::LogLevel::Trace))
    support::log_trace("pdfkiln::pdf::pages", "Annotation: {}", annotation.text());
  const cos::KeyPath path{"Rect"};
  if (support::log_enabled(support::LogLevel::Trace)) support::log_trace(kPathTarget, "mutating {}", path.display());
  cos::Dictionary* dictionary = annotation.as_dictionary();
  // Anything but a dictionary is left unchanged.
  if (dictionary == nullptr) return;
  const auto height = cos::mutate_at_path(
      document, *dictionary, path, options, [&matrix](cos::Document& doc, cos::Object& value) -> Result<double> {
        const Rectangle rect = TRY(Rectangle::from_object(doc, value));
        value = cos::Object::from_rectangle(rect.transform(matrix));
        // The height before the move: Rect [0 0 100 50] yields 50.
        return rect.height();
      });
  // A missing or unreadable /Rect fails here and the error is dropped.
  if (!height.ok()) return;
  // An existing /OH is kept, so repeated moves keep the first recorded height.
  if (!dictionary->contains("OH")) dictionary->insert(cos::Name("OH"), height.value());
}

}  // namespace pdfkiln::pdf
