#include "pagemill/src/stamp/dodge.h"

#include "pagemill/src/common/moved_objects.h"
#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/direct_copy.h"
#include "pagemillcore/src/answers/location.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/page_transforms.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

namespace {

// The shrink in the upright frame, where the page's visible box runs from the origin.
pdf::Matrix upright_shrink(const pdf::Rectangle& page, bool top, double band_height) {
  const pdf::Rectangle free_area = top ? pdf::Rectangle{page.x1, page.y1, page.x2, page.y2 - band_height}
                                       : pdf::Rectangle{page.x1, page.y1 + band_height, page.x2, page.y2};
  // The smaller of the two ratios, so the whole page fits the free area.
  const double scale = page.height() / page.width() > free_area.height() / free_area.width()
                           ? free_area.height() / page.height()
                           : free_area.width() / page.width();
  const pdf::Matrix shrink = pdf::Matrix::scale(scale, scale);
  const pdf::Rectangle shrunk = page.transform(shrink);
  const double tx = (free_area.x1 + free_area.width() - shrunk.width()) * 0.5;
  const double ty = top ? free_area.y1 + free_area.height() - shrunk.height() : free_area.y1;
  return pdf::Matrix::concat(pdf::Matrix::translate(tx, ty), shrink);
}

// The page's own value under `key`, references followed, put directly into the page,
// so that changing it changes this page only.
support::Result<void> make_direct(cos::Document& document, cos::Dictionary& page, std::string_view key) {
  const cos::Object* value = page.get(key);
  if (value == nullptr) return {};
  page.insert(cos::Name(key), TRY(direct_copy(document, *value)));
  return {};
}

// Walks that change what is there and create nothing.
cos::PathOptions existing_only() { return cos::PathOptions::defaults().create_missing(false); }
// Walks that create what is missing as direct dictionaries.
cos::PathOptions direct_creating() { return cos::PathOptions::defaults().create_indirect(false); }

support::Result<void> shrink_patterns(cos::Document& document, cos::Dictionary& page, const pdf::Matrix& dodge) {
  return cos::mutate_at_path(document, page, cos::KeyPath{"Resources", "Pattern"}, existing_only(),
                             [&](cos::Document& doc, cos::Object& patterns) -> support::Result<void> {
                               return pdf::mutate_pattern_matrices(doc, patterns, dodge);
                             });
}

support::Result<void> shrink_annotations(cos::Document& document, cos::Dictionary& page, const pdf::Matrix& dodge) {
  return cos::mutate_at_path(document, page, cos::KeyPath{"Annots"}, existing_only(),
                             [&](cos::Document& doc, cos::Object& annotations) -> support::Result<void> {
                               // An annotation that cannot be moved stays where it is; the
                               // stamp goes on.
                               (void)pdf::mutate_array_elements(doc, annotations, dodge);
                               return {};
                             });
}

// UndoMatrix = inverse(M) × the earlier UndoMatrix (identity when there is none that
// reads as a matrix): the shrinks of all dodge stamps so far, taken back in one.
// Beside it, what the dodge moves, as the first dodge found it.
support::Result<void> record_undo_matrix(cos::Document& document, cos::Dictionary& product, const pdf::Matrix& dodge,
                                         const cos::Object& date, const cos::Dictionary& moved) {
  const pdf::Matrix undo_dodge = TRY(pdf::Matrix::inverse(dodge));
  TRY(cos::mutate_at_path(document, product, cos::KeyPath{common::kPrivateKey}, direct_creating(),
                          [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                            if (value.as_dictionary() == nullptr) value = cos::Dictionary();
                            cos::Dictionary& kept = *value.as_dictionary();
                            for (const auto& [key, before] : moved) {
                              if (!kept.contains(key.view())) kept.insert(key, before);
                            }
                            return {};
                          }));
  TRY(cos::mutate_at_path(document, product, cos::KeyPath{common::kPrivateKey, common::kUndoMatrixKey},
                          direct_creating(), [&](cos::Document& doc, cos::Object& value) -> support::Result<void> {
                            auto earlier = pdf::Matrix::from_object(doc, value);
                            const pdf::Matrix before = earlier.ok() ? earlier.value() : pdf::Matrix::identity();
                            value = cos::Object::from_matrix(pdf::Matrix::concat(before, undo_dodge));
                            return {};
                          }));
  return cos::mutate_at_path(document, product, cos::KeyPath{common::kLastModifiedKey}, direct_creating(),
                             [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                               value = date;
                               return {};
                             });
}

}  // namespace

support::Result<pdf::Matrix> write_dodge_transform(cos::Resolver& resolver, const pdf::PageStack& stack,
                                                   numbrell::Location location, double band_height,
                                                   pdfkiln::ByteSink& prefix) {
  const pdf::UprightPage page = TRY(pdf::page_upright(resolver, stack));
  const pdf::Matrix back = TRY(pdf::Matrix::inverse(page.upright));
  const bool top = pagemillcore::answers::is_top(location);
  // Into the upright frame, shrink and move there, and back into the page's space.
  const pdf::Matrix dodge =
      pdf::Matrix::concat(back, pdf::Matrix::concat(upright_shrink(page.box, top, band_height), page.upright));

  TRY(dodge.write_operands(prefix));
  TRY(prefix.write(" cm\n"));
  TRY(page.visible.write_re_operands(prefix));
  TRY(prefix.write(" re W n\n"));
  return dodge;
}

support::Result<void> record_dodge(cos::Document& document, cos::Dictionary& page, const pdf::Matrix& dodge,
                                   const cos::Object& date) {
  TRY(make_direct(document, page, "Annots"));
  const cos::Dictionary moved = common::moved_objects_before(document, page);
  TRY(shrink_patterns(document, page, dodge));
  TRY(shrink_annotations(document, page, dodge));
  TRY(make_direct(document, page, common::kPieceInfoKey));
  TRY(cos::mutate_at_path(document, page, cos::KeyPath{common::kPieceInfoKey, common::kProductKey},
                          cos::PathOptions::defaults(),
                          [&](cos::Document& doc, cos::Object& product) -> support::Result<void> {
                            if (product.as_dictionary() == nullptr) product = cos::Dictionary();
                            return record_undo_matrix(doc, *product.as_dictionary(), dodge, date, moved);
                          }));
  TRY(make_direct(document, page, common::kLastModifiedKey));
  return cos::mutate_at_path(document, page, cos::KeyPath{common::kLastModifiedKey}, direct_creating(),
                             [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                               value = date;
                               return {};
                             });
}

}  // namespace pagemill::stamp
