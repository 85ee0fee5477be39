#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/stable_vector.h"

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

// The objects of a document read so far, each either as loaded or as changed (or
// created) since the document was opened or last saved. Entries are keyed by object
// number alone: storing an entry replaces any entry with that number, whatever its
// generation. Generations are kept in 16 bits.
//
// A document of many thousand pages is looked up object by object and its changed
// objects are listed several times per save, so the numbers a document uses, which
// run densely from 1, index a table; the objects lie side by side in the order they
// came, none moves as the store grows, and a changed object stays where it lies when
// it is renumbered or saved.
// Numbers far beyond those in use are hashed instead, so that a file naming a huge
// number costs no table that large.
class ObjectStore {
 public:
  // Numbers below `count` (up to a bound) are expected; they go in the table from the
  // start, whatever else the store holds.
  void expect_numbers(std::uint64_t count);

  // Only an entry whose generation equals the id's counts.
  const Object* lookup(IndirectId id) const;
  void insert(IndirectId id, Object object, StoreSlot slot);

  // How many objects the store holds.
  std::size_t size() const { return entries_.size() - free_entries_.size(); }

  bool is_changed(std::uint64_t number) const;
  bool has_changes() const { return changed_count_ != 0; }

  // Every changed object in ascending object number, taken out of the store.
  std::vector<StoredObject> take_changed_objects();

  // The changed objects numbered `first` or above, in ascending number, left in place.
  std::vector<ChangedEntry> changed_from(std::uint64_t first);
  // Every changed object in place, in ascending number.
  template <class Visit>
  void for_each_changed(Visit visit) {
    visit_changed(*this, 0, [&](std::uint64_t number, Entry& entry) {
      visit(IndirectId{number, entry.generation}, entry.object);
    });
  }
  // Carries out all the moves as one: every object is taken from its number before any
  // is put under its new one, so a move may take a number another one leaves. An entry
  // already under a new number gives way.
  void move_changed(std::span<const ChangedMove> moves);

  // The ids of the changed objects (with their stored generation), in ascending number;
  // and making every changed object a loaded one once the update is written.
  std::vector<IndirectId> changed_ids() const;
  void commit_changes();

 private:
  struct Entry {
    Object object;
    std::uint16_t generation = 0;
  };
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;

  std::uint32_t entry_index(std::uint64_t number) const;
  const Entry* entry_of(std::uint64_t number) const;
  // Files the entry under the number, which must have none.
  void file_under(std::uint64_t number, std::uint32_t index);
  // Takes the number's entry out of the index (and out of the changed ones); the entry
  // itself stays where it lies.
  std::uint32_t unfile(std::uint64_t number);
  std::uint32_t new_entry(Entry entry);
  void release_entry(std::uint32_t index);
  void set_changed(std::uint64_t number, bool changed);
  // Makes the table reach past `number` if the store may grow that far.
  void grow_table_for(std::uint64_t number);

  // The changed entries numbered `first` or above, ascending; `Store` is ObjectStore,
  // const or not.
  template <class Store, class Visit>
  static void visit_changed(Store& store, std::uint64_t first, Visit visit) {
    const std::vector<std::uint64_t>& bits = store.changed_bits_;
    for (std::uint64_t word = first / 64; word < bits.size(); ++word) {
      std::uint64_t marks = bits[word];
      if (word == first / 64) marks &= ~std::uint64_t{0} << (first % 64);
      for (; marks != 0; marks &= marks - 1) {
        const std::uint64_t number = word * 64 + static_cast<std::uint64_t>(__builtin_ctzll(marks));
        visit(number, store.entries_[store.by_number_[number]]);
      }
    }
    for (auto it = store.changed_beyond_.lower_bound(first); it != store.changed_beyond_.end(); ++it)
      visit(*it, store.entries_[store.beyond_.at(*it)]);
  }

  StableVector<Entry> entries_;
  std::vector<std::uint32_t> free_entries_;  // released places in entries_, for reuse
  // Entry index by number, for the numbers below its size, and their changed marks.
  std::vector<std::uint32_t> by_number_;
  std::vector<std::uint64_t> changed_bits_;
  // Numbers at or past the table's end.
  std::unordered_map<std::uint64_t, std::uint32_t> beyond_;
  std::set<std::uint64_t> changed_beyond_;
  std::size_t changed_count_ = 0;
  std::uint64_t expected_numbers_ = 0;
};

}  // namespace pdfkiln::cos
