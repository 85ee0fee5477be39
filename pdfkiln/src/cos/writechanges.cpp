#include "pdfkiln/src/cos/writechanges.h"

#include <cstdio>
#include <cstdlib>

namespace pdfkiln::cos {

IoResult<void> write_changes(Document& document, UpdateSink& sink) {
  ObjectStore& store = document.store();
  std::vector<ChangedObject> changed;
  for (const IndirectId id : store.changed_ids()) {
    const Object* object = store.changed_object(id);
    if (object == nullptr) {
      std::fprintf(stderr, "changed object %s is not in the store\n", id.text().c_str());
      std::abort();
    }
    changed.push_back({id, object});
  }
  UpdateTarget target{document.header_offset(),  document.last_xref_offset(),   document.version(),
                      document.has_classic_table(), document.trailer_for_update(), document.next_object_number()};
  const std::uint64_t section_offset = TRY(write_update(target, std::move(changed), sink));
  document.set_last_xref_offset(section_offset);
  store.commit_changes();
  return {};
}

}  // namespace pdfkiln::cos
