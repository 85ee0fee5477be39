#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

enum class StoreSlot { Loaded, Changed };

struct StoredObject {
  Object object;
  IndirectId id;
};

// The objects of a document read so far, and apart from them those changed or created
// since it was opened or last saved. Both maps are keyed by object number alone: storing
// an entry replaces any entry with that number, whatever its generation, and a number is
// in at most one of the two maps. Generations are kept in 16 bits.
class ObjectStore {
 public:
  // Only an entry whose generation equals the id's counts.
  const Object* lookup(IndirectId id) const;
  void insert(IndirectId id, Object object, StoreSlot slot);

  bool is_changed(std::uint64_t number) const { return changed_.contains(number); }
  bool has_changes() const { return !changed_.empty(); }

  // Every changed object in ascending object number; the changed map is left empty.
  std::vector<StoredObject> take_changed_objects();

  // For the update writer: the ids of the changed objects (with their stored generation),
  // the object for one of them (changed first, else loaded), and moving every changed
  // object among the loaded ones once the update is written.
  std::vector<IndirectId> changed_ids() const;
  const Object* changed_object(IndirectId id) const;
  void commit_changes();

 private:
  struct Entry {
    Object object;
    std::uint16_t generation = 0;
  };
  // Hashed, as documents of many thousand pages are looked up object by object; the
  // changed objects are put in order when they are listed.
  using Map = std::unordered_map<std::uint64_t, Entry>;
  static const Object* find(const Map& map, IndirectId id);

  Map loaded_;
  Map changed_;
};

}  // namespace pdfkiln::cos
