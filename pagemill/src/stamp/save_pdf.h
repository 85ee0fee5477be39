#pragma once

#include <filesystem>

#include "pagemill/src/common/pending_save.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"
#include "protocol/src/note_keys.h"

namespace pagemill::stamp {

using protocol::kSavedAsNote;

// "/nbl/save" of a stamped PDF: appends the stamp to the document's own file as one
// incremental update behind the undo marker. A target other than the document itself
// (empty: in place) renames the file afterwards, and is refused before anything is
// written when it holds another file; the old name is then recorded twice,
// in a rename note behind the marker and in the document's FileName record, so that
// both kinds of undo can give it back. A file that changed since the stamp read it
// (another inode under its name, another length or modification time) is refused with
// OtherIoError, one whose name is gone with NotFound, and either is left as the other
// writer left it. From that check until after the rename, the file is locked against
// our other servers (see document_lock.h). The document is closed before the call
// returns.
pagemillcore::answers::HandlerResult<numbrell::SaveResponse> save_pdf(common::PendingSave::Pdf pending,
                                                                      const std::filesystem::path& target);

}  // namespace pagemill::stamp
