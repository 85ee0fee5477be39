/*
 * Reverses the page shrink of stamped pages. undo_page_tree opens the catalog and walks the page
 * tree with a stack of page dictionaries, calling undo_page for each page. undo_page restores the
 * objects the stamp moved, wraps the content in the undo matrix, and strips our product's entry
 * from the page's PieceInfo. One ContentArrayClaims lives for the whole walk and is passed to
 * every page's content append.
 */
#include "pagemill/src/undo/pages.h"

#include <optional>
#include <string_view>

#include "pagemill/src/common/moved_objects.h"
#include "pagemill/src/common/records.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/pdf/matrix.h"
#include "pdfkiln/src/pdf/page_content.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "pdfkiln/src/render.h"
#include "support/src/log.h"

namespace pagemill::undo {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

namespace {

constexpr std::string_view kUndoPagesTarget = "pagemill::server";

support::Result<void> undo_page(cos::Document& document, pdf::PageStack& stack, pdf::ContentArrayClaims& claims) {
  // A page without PieceInfo was never shrunk, so returning early leaves it untouched.
  if (!stack.back().contains(common::kPieceInfoKey)) return {};
  // A broken reference on the way leaves the page as it is.
  auto undo_matrix = cos::get_at_path(
      document, stack.back(),
      cos::KeyPath{common::kPieceInfoKey, common::kProductKey, common::kPrivateKey, common::kUndoMatrixKey});
  // Without an UndoMatrix the page has no shrink record and is left whole, PieceInfo included.
  if (!undo_matrix.ok()) return {};
  auto kept = cos::get_at_path(document, stack.back(),
                               cos::KeyPath{common::kPieceInfoKey, common::kProductKey, common::kPrivateKey});
  // A missing or non-dictionary private record only skips restoring the moved objects.
  if (kept.ok() && kept.value().as_dictionary() != nullptr)
    TRY(common::restore_moved_objects(document, stack.back(), *kept.value().as_dictionary()));
  // A matrix that cannot be read skips the wrapping, but the product data below is still removed.
  if (auto matrix = pdf::Matrix::from_object(document, undo_matrix.value()); matrix.ok()) {
    pdfkiln::VectorSink prefix;
    TRY(prefix.write("q\n"));
    TRY(matrix.value().write_operands(prefix));
    TRY(prefix.write(" cm\n"));
    static constexpr std::uint8_t kSuffix[] = {'\n', 'Q'};
    // The content becomes "q", the matrix operands and "cm", then the old content, then "\nQ", so
    // the matrix and graphics state stop where the page's own drawing ends.
    TRY(pdf::append_page_content(document, prefix.bytes(), stack, kSuffix, claims));
  }
  cos::Dictionary& page = stack.back();
  // PieceInfo is resolved and placed directly in the page, so the removal below edits this page's
  // own copy.
  page.insert(cos::Name(common::kPieceInfoKey), TRY(document.resolve(*page.get(common::kPieceInfoKey))));
  return cos::mutate_at_path(document, page, cos::KeyPath{common::kPieceInfoKey}, undo_path_options(),
                             [](cos::Document&, cos::Object& piece_info) -> support::Result<void> {
                               if (cos::Dictionary* dictionary = piece_info.as_dictionary()) {
                                 dictionary->remove(common::kProductKey);
                               }
                               return {};
                             });
}

}  // namespace

cos::PathOptions undo_path_options() {
  return cos::PathOptions::defaults().create_missing(false).keep_first_update(false);
}

support::Result<void> undo_page_tree(cos::Document& document) {
  return cos::mutate_at_path(document, cos::KeyPath{"Root"}, undo_path_options(),
                             [](cos::Document& doc, cos::Object& catalog) -> support::Result<void> {
                               const cos::Dictionary* root = catalog.as_dictionary();
                               // A catalog that is not a dictionary fails the whole undo with
                               // InvalidData, after logging what was found.
                               if (root == nullptr) {
                                 support::log_warn(kUndoPagesTarget, "Expected /Root to be a dictionary, not {}",
                                                   catalog.text());
                                 return support::IoError::with_kind(support::IoKind::InvalidData, "invalid data");
                               }
                               // A missing /Pages is passed on as nullopt, leaving the case to
                               // walk_page_tree.
                               const cos::Object* pages = root->get("Pages");
                               pdf::PageStack stack;
                               pdf::ContentArrayClaims claims;
                               return pdf::walk_page_tree(
                                   doc, pages ? std::optional(*pages) : std::nullopt, stack, undo_path_options(),
                                   [&claims](cos::Document& page_doc, pdf::PageStack& page_stack) {
                                     return undo_page(page_doc, page_stack, claims);
                                   });
                             });
}

}  // namespace pagemill::undo
