#include "pagemill/src/stamp/save_pdf.h"

#include <optional>
#include <string>
#include <vector>

#include "pagemill/src/common/records.h"
#include "pagemill/src/common/restore.h"
#include "pagemill/src/common/stamped_version.h"
#include "pagemill/src/stamp/path_options.h"
#include "pagemillcore/src/answers/renamenote.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/save.h"
#include "platform/src/folder_entries.h"
#include "support/src/text_encoding.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

namespace {

// The document is closed by the save, its file included.
support::Result<void> save_behind(cos::Document document, const std::string& separator) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(separator.data()), separator.size());
  TRY_CONTEXT("save_changes()", cos::save_and_close(std::move(document), bytes));
  return {};
}

support::Result<void> record_file_name(cos::Document& document, const std::string& old_name) {
  return cos::mutate_at_path(document,
                             cos::KeyPath{"Root", common::kPieceInfoKey, common::kProductKey, common::kFileNameKey},
                             creating_options(), [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                               value = cos::Object::parens_string(old_name);
                               return {};
                             });
}

}  // namespace

HandlerResult<numbrell::SaveResponse> save_pdf(common::PendingSave::Pdf pending, const std::filesystem::path& target) {
  if (auto changed = common::lock_as_stamped(pending.source, pending.document->path())) return std::move(*changed);
  std::shared_ptr<cos::Document> document = std::move(pending.document);
  const std::filesystem::path path = document->path();
  const std::string marker(common::UndoMarker::kText);

  const support::IoResult<common::TargetOccupant> occupant =
      target.empty() ? common::TargetOccupant::TheDocument : common::target_occupant(path, target);
  if (!occupant.ok()) return HandlerFailure::of_io_error(occupant.error());
  if (occupant.value() == common::TargetOccupant::TheDocument) {
    if (auto saved = save_behind(std::move(*document), marker); !saved.ok())
      return HandlerFailure::of_chain(std::move(saved).error());
    return numbrell::SaveResponse();
  }

  const std::string old_name = pagemillcore::answers::old_file_name(path);
  // The note is one comment line: a line break in the name would end it early, and undo
  // would give the file back under another name.
  if (old_name.find_first_of("\r\n") != std::string::npos)
    return Refusal(Refusal::Kind::BadRequest,
                   "the file's name holds a line break, which a renaming save cannot record for undo");
  if (auto recorded = record_file_name(*document, old_name); !recorded.ok()) {
    return HandlerFailure::of_chain(std::move(recorded).error());
  }
  // The save closes the file before it moves.
  const std::string separator = marker + pagemillcore::answers::RenameNote::for_old_name(old_name);
  if (auto saved = save_behind(std::move(*document), separator); !saved.ok()) {
    return HandlerFailure::of_chain(std::move(saved).error());
  }
  // The new name is on the disk before the answer, which the client takes for done.
  if (auto renamed = platform::rename_durably(path, target); !renamed.ok()) {
    // The update is written: the client must learn that the document is stamped under
    // its old name, or a second run would stamp it again.
    HandlerFailure failed = HandlerFailure::of_chain(
        support::ErrorChain(std::move(renamed).error())
            .context("rename(" + support::lossy_utf8(path.native()) + ", " + support::lossy_utf8(target.native()) + ")"));
    failed.add_note(std::string(kSavedAsNote), support::lossy_utf8(path.native()));
    return failed;
  }
  return numbrell::SaveResponse();
}

}  // namespace pagemill::stamp
