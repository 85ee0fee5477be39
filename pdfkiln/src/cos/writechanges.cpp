/*
 * Collects every changed object of the document's store and writes them as one incremental update
 * through write_update. Only after that write succeeds does it record the new section's offset and
 * commit the changes, so a failed write leaves them pending.
 */
#include "pdfkiln/src/cos/writechanges.h"

namespace pdfkiln::cos {

IoResult<void> write_changes(Document& document, UpdateSink& sink) {
  ObjectStore& store = document.store();
  const std::vector<ChangedEntry> entries = store.changed_from(0);
  std::vector<ChangedObject> changed;
  changed.reserve(entries.size());
  for (const ChangedEntry& entry : entries) changed.push_back({entry.id, entry.object});
  UpdateTarget target{document.header_offset(),  document.last_xref_offset(),   document.version(),
                      document.has_classic_table(), document.trailer_for_update(), document.next_object_number()};
  const std::uint64_t section_offset = TRY(write_update(target, std::move(changed), sink));
  document.set_last_xref_offset(section_offset);
  store.commit_changes();
  return {};
}

}  // namespace pdfkiln::cos
