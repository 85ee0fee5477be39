#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

enum class StoreSlot { Loaded, Changed };

struct StoredObject {
  Object object;
  IndirectId id;
};

// A changed object where it lies in the store; valid until the store changes.
struct ChangedEntry {
  IndirectId id;
  Object* object;
};

// Where a changed object goes when changed objects are renumbered: to a new id, or out
// of the store.
struct ChangedMove {
  std::uint64_t from;
  std::optional<IndirectId> to;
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

  // The changed objects numbered `first` or above, in ascending number, left in place.
  std::vector<ChangedEntry> changed_from(std::uint64_t first);
  // Every changed object in place, in no particular order.
  template <class Visit>
  void for_each_changed(Visit visit) {
    for (auto& [number, entry] : changed_) visit(IndirectId{number, entry.generation}, entry.object);
  }
  // Carries out all the moves as one: every object is taken from its number before any
  // is put under its new one, so a move may take a number another one leaves.
  void move_changed(std::span<const ChangedMove> moves);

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
