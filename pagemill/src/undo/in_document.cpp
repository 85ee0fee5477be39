#include "pagemill/src/undo/in_document.h"

#include <algorithm>
#include <optional>
#include <string>

#include "pagemill/src/common/records.h"
#include "pagemill/src/common/restore.h"
#include "pagemill/src/undo/fonts.h"
#include "pagemill/src/undo/pages.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/merge.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/save.h"
#include "pdfkiln/src/limits.h"
#include "platform/src/folder_entries.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pagemill::undo {

namespace cos = pdfkiln::cos;
using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

namespace {

constexpr std::string_view kInDocumentTarget = "pagemill::server";

support::Result<void> remove_keys_at(cos::Document& document, const cos::KeyPath& path,
                                     std::initializer_list<std::string_view> keys) {
  return cos::mutate_at_path(document, path, undo_path_options(),
                             [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                               if (cos::Dictionary* dictionary = value.as_dictionary()) {
                                 for (const std::string_view key : keys) dictionary->remove(key);
                               }
                               return {};
                             });
}

support::Result<void> remove_undo_data(cos::Document& document) {
  return remove_keys_at(document, cos::KeyPath{"Root", common::kPieceInfoKey}, {common::kProductKey});
}

support::Result<void> remove_bates_info_keys(cos::Document& document) {
  return remove_keys_at(document, cos::KeyPath{"Info"},
                        {common::kNumBeginKey, common::kNumEndKey, common::kPagesStampedKey});
}

// The font object that a reference in the Fonts record leads to gets the blanking
// encoding, in the object that holds it.
support::Result<void> blank_stamp_font(cos::Document& document, cos::IndirectId id) {
  for (int lookup = 0; lookup < pdfkiln::limits::kMaxLookups; ++lookup) {
    cos::Object object = TRY(document.get_object(id));
    if (const auto next = object.as_ref()) {
      id = *next;
      continue;
    }
    blank_font(document, object);
    cos::update_object(document, id, std::move(object), undo_path_options());
    return {};
  }
  return support::ErrorChain::message("Exceeded indirect pointer limit.");
}

support::Result<void> blank_stamp_fonts(cos::Document& document, const cos::Dictionary& record) {
  auto fonts = cos::get_array_at_path(document, record, cos::KeyPath{common::kFontsKey});
  if (!fonts.ok()) return {};
  for (const cos::Object& font : fonts.value()) {
    if (const auto id = font.as_ref()) TRY(blank_stamp_font(document, *id));
  }
  return {};
}

// The labels the document had before the first stamp that wrote labels: its own, kept
// in the record's backup, or none. Labels no stamp wrote are the document's own, whatever
// their shape, and stay as they are.
support::Result<void> restore_page_labels(cos::Document& document, const cos::Dictionary& record) {
  if (!common::stamp_wrote_page_labels(document, record)) return {};
  const bool has_backup = record.contains(common::kPageLabelsKey);
  const cos::Object backup =
      has_backup ? TRY(cos::get_at_path(document, record, cos::KeyPath{common::kPageLabelsKey})) : cos::Object();
  return cos::mutate_at_path(document, cos::KeyPath{"Root"}, undo_path_options(),
                             [&](cos::Document&, cos::Object& catalog_object) -> support::Result<void> {
                               cos::Dictionary* catalog = catalog_object.as_dictionary();
                               if (catalog == nullptr) return {};
                               if (has_backup) {
                                 // Set in the catalog itself: the stamp's labels object stays as it is, so a
                                 // backup that refers to an object can never come to refer to itself.
                                 catalog->insert(cos::Name(common::kPageLabelsKey), backup);
                               } else {
                                 catalog->remove(common::kPageLabelsKey);
                               }
                               return {};
                             });
}

bool is_font_reference(cos::Document& document, const cos::Object& element) {
  const auto id = element.as_ref();
  if (!id) return false;
  const support::Result<cos::Object> font = document.get_object(*id);
  const cos::Dictionary* dictionary = font.ok() ? font.value().as_dictionary() : nullptr;
  const cos::Object* type = dictionary != nullptr ? dictionary->get("Type") : nullptr;
  return type != nullptr && type->as_name() != nullptr && type->as_name()->view() == "Font";
}

// Whether the record holds what our stamper writes besides the file name: its stamp
// fonts or its record of page labels. A FileName on its own under our key may be any
// program's data, and renaming the document after it would be our doing.
bool written_by_our_stamper(cos::Document& document, const cos::Dictionary& record) {
  if (common::stamp_wrote_page_labels(document, record)) return true;
  auto fonts = cos::get_array_at_path(document, record, cos::KeyPath{common::kFontsKey});
  if (!fonts.ok() || fonts.value().empty()) return false;
  return std::ranges::all_of(fonts.value(), [&](const cos::Object& font) { return is_font_reference(document, font); });
}

// The document's folder joined with the name that a renaming save of ours recorded,
// when it is a plain name with the document's extension of a file that is not there yet.
support::IoResult<std::optional<std::filesystem::path>> recorded_restore_path(cos::Document& document,
                                                                              const cos::Dictionary& record,
                                                                              const std::filesystem::path& path) {
  auto name = cos::get_text_at_path(document, record, cos::KeyPath{common::kFileNameKey});
  if (!name.ok()) return std::optional<std::filesystem::path>();
  if (!written_by_our_stamper(document, record)) {
    support::log_warn(kInDocumentTarget,
                      "{} keeps its name: the old name \"{}\" under our key was not recorded by our stamper",
                      support::lossy_utf8(path.native()), name.value());
    return std::optional<std::filesystem::path>();
  }
  return common::restore_path_for(path, name.value());
}

}  // namespace

HandlerResult<numbrell::UndoResponse> undo_pdf_in_document(std::unique_ptr<pdfkiln::File> file,
                                                           const std::filesystem::path& path) {
  auto opened = cos::Document::from_source(std::move(file), path);
  if (!opened.ok()) return HandlerFailure::of_chain(std::move(opened).error());
  cos::Document& document = opened.value();

  std::optional<std::filesystem::path> restore_path;
  auto record = cos::get_dictionary_at_path(document, document.trailer(),
                                            cos::KeyPath{"Root", common::kPieceInfoKey, common::kProductKey});
  if (record.ok()) {
    if (auto removed = remove_undo_data(document); !removed.ok())
      return HandlerFailure::of_chain(std::move(removed).error());
    if (auto removed = remove_bates_info_keys(document); !removed.ok()) {
      return HandlerFailure::of_chain(std::move(removed).error());
    }
    if (auto blanked = blank_stamp_fonts(document, record.value()); !blanked.ok()) {
      return HandlerFailure::of_chain(std::move(blanked).error());
    }
    auto restore = recorded_restore_path(document, record.value(), path);
    if (!restore.ok()) return HandlerFailure::of_io_error(std::move(restore).error());
    restore_path = std::move(restore).value();
    if (auto labels = restore_page_labels(document, record.value()); !labels.ok()) {
      return HandlerFailure::of_chain(std::move(labels).error());
    }
  }
  if (!document.has_changes()) return Refusal(Refusal::Kind::NoUndoHistory);

  if (auto pages = undo_page_tree(document); !pages.ok()) return HandlerFailure::of_chain(std::move(pages).error());
  cos::merge_duplicate_objects(document);
  static constexpr std::uint8_t kSeparator[] = {'\n'};
  if (!restore_path) {
    if (auto saved = cos::save(document, kSeparator); !saved.ok()) return HandlerFailure::of_chain(std::move(saved).error());
    return numbrell::UndoResponse();
  }
  // As for a cut: the old name first, on the disk, and then the save that drops the
  // record of it. The document's file is still open: renaming it is fine on this
  // platform.
  if (auto renamed = platform::rename_durably(path, *restore_path); !renamed.ok())
    return HandlerFailure::of_io_error(std::move(renamed).error());
  document.set_path(*restore_path);
  if (auto saved = cos::save(document, kSeparator); !saved.ok()) {
    common::give_back_stamped_name(*restore_path, path);
    return HandlerFailure::of_chain(std::move(saved).error());
  }
  return common::renamed_to(*restore_path);
}

}  // namespace pagemill::undo
