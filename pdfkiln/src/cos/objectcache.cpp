/*
 * Holds each object in a slot of entries_ that does not move, and finds it by number: numbers the
 * table covers go through by_number_, and all others go through the beyond_ hash. Changed marks
 * follow the same split, as bits in changed_bits_ or numbers in changed_beyond_, and
 * changed_count_ counts both. Released slots are reused through free_entries_. An entry must be
 * unfiled before its slot is released, and a number must have no entry when one is filed under it.
 */
#include "pdfkiln/src/cos/objectcache.h"

#include <algorithm>

namespace pdfkiln::cos {
namespace {

// A file may claim any highest number; beyond this many, the table grows only with the
// objects actually stored (an index of 4 bytes per number).
constexpr std::uint64_t kMostExpectedNumbers = std::uint64_t{1} << 21;
// A store of few objects still indexes this many numbers directly.
constexpr std::uint64_t kSmallTable = 1024;

// For example, number 130 lies in word 2, and bit_of gives it the mask 1 << 2.
std::uint64_t word_of(std::uint64_t number) { return number / 64; }
std::uint64_t bit_of(std::uint64_t number) { return std::uint64_t{1} << (number % 64); }

}  // namespace

void ObjectStore::expect_numbers(std::uint64_t count) {
  // The bound is applied before the max, so a larger claim can never shrink an earlier, smaller
  // request.
  expected_numbers_ = std::max(expected_numbers_, std::min(count, kMostExpectedNumbers));
}

std::uint32_t ObjectStore::entry_index(std::uint64_t number) const {
  if (number < by_number_.size()) return by_number_[number];
  const auto found = beyond_.find(number);
  // kNoEntry marks an absent number in both parts of the index.
  return found == beyond_.end() ? kNoEntry : found->second;
}

const ObjectStore::Entry* ObjectStore::entry_of(std::uint64_t number) const {
  const std::uint32_t index = entry_index(number);
  return index == kNoEntry ? nullptr : &entries_[index];
}

const Object* ObjectStore::lookup(IndirectId id) const {
  const Entry* entry = entry_of(id.object);
  if (entry == nullptr || entry->generation != id.generation) return nullptr;
  return &entry->object;
}

bool ObjectStore::is_changed(std::uint64_t number) const {
  if (number < by_number_.size()) return (changed_bits_[word_of(number)] & bit_of(number)) != 0;
  return changed_beyond_.contains(number);
}

void ObjectStore::set_changed(std::uint64_t number, bool changed) {
  // Returning when nothing changes keeps changed_count_ exact, since marking twice would otherwise
  // count twice.
  if (is_changed(number) == changed) return;
  if (number < by_number_.size()) {
    // XOR is enough here because the check above proves the bit differs from the wanted value.
    changed_bits_[word_of(number)] ^= bit_of(number);
  } else if (changed) {
    changed_beyond_.insert(number);
  } else {
    changed_beyond_.erase(number);
  }
  if (changed) {
    ++changed_count_;
  } else {
    --changed_count_;
  }
}

void ObjectStore::grow_table_for(std::uint64_t number) {
  const std::uint64_t size = by_number_.size();
  if (number < size) return;
  const std::uint64_t stored = entries_.size() - free_entries_.size();
  // With nothing expected and 100 objects stored, the limit is 1224, so number 5000 stays hashed.
  const std::uint64_t limit = std::max({expected_numbers_, 2 * stored + kSmallTable});
  if (number >= limit) return;
  // Doubling keeps the moves of numbers out of the hashed part few.
  const std::uint64_t new_size = std::min(limit, std::max(number + 1, 2 * size));
  by_number_.resize(new_size, kNoEntry);
  // Rounds up to whole words, for example 2000 numbers need 32 words.
  changed_bits_.resize(word_of(new_size + 63), 0);
  if (beyond_.empty()) return;
  // The numbers are gathered first so that beyond_ is not erased while it is being iterated.
  std::vector<std::uint64_t> moving;
  for (const auto& [at, index] : beyond_) {
    if (at < new_size) moving.push_back(at);
  }
  for (const std::uint64_t at : moving) {
    by_number_[at] = beyond_.at(at);
    beyond_.erase(at);
    // The changed mark moves with the number, so changed_count_ stays the same.
    if (changed_beyond_.erase(at) != 0) changed_bits_[word_of(at)] |= bit_of(at);
  }
}

void ObjectStore::file_under(std::uint64_t number, std::uint32_t index) {
  grow_table_for(number);
  // Even after growing, a number at or past the limit still goes to the hash.
  if (number < by_number_.size()) {
    by_number_[number] = index;
  } else {
    beyond_.emplace(number, index);
  }
}

std::uint32_t ObjectStore::unfile(std::uint64_t number) {
  const std::uint32_t index = entry_index(number);
  if (index == kNoEntry) return index;
  // The mark is cleared before the number leaves the index, so changed_count_ drops and no bit is
  // left behind.
  set_changed(number, false);
  if (number < by_number_.size()) {
    by_number_[number] = kNoEntry;
  } else {
    beyond_.erase(number);
  }
  return index;
}

std::uint32_t ObjectStore::new_entry(Entry entry) {
  if (free_entries_.empty()) {
    entries_.push_back(std::move(entry));
    return static_cast<std::uint32_t>(entries_.size() - 1);
  }
  const std::uint32_t index = free_entries_.back();
  free_entries_.pop_back();
  entries_[index] = std::move(entry);
  return index;
}

void ObjectStore::release_entry(std::uint32_t index) {
  // Resetting the slot frees the object it held until the slot is reused.
  entries_[index] = Entry{};
  free_entries_.push_back(index);
}

void ObjectStore::insert(IndirectId id, Object object, StoreSlot slot) {
  // Only the low 16 bits of the generation are kept.
  Entry entry{std::move(object), static_cast<std::uint16_t>(id.generation)};
  // An existing number is overwritten in its own slot, whatever its generation.
  if (const std::uint32_t index = entry_index(id.object); index != kNoEntry) {
    entries_[index] = std::move(entry);
  } else {
    file_under(id.object, new_entry(std::move(entry)));
  }
  // Every insert sets the mark from `slot`, so a Loaded insert over a changed entry unmarks it.
  set_changed(id.object, slot == StoreSlot::Changed);
}

std::vector<StoredObject> ObjectStore::take_changed_objects() {
  std::vector<StoredObject> taken;
  taken.reserve(changed_count_);
  for_each_changed([&](IndirectId id, Object& object) { taken.push_back({std::move(object), id}); });
  // Entries are unfiled only after the visit, so the changed marks do not change during the walk.
  for (const StoredObject& stored : taken) release_entry(unfile(stored.id.object));
  return taken;
}

std::vector<ChangedEntry> ObjectStore::changed_from(std::uint64_t first) {
  std::vector<ChangedEntry> entries;
  // At most every changed object: room asked for once rather than grown many times over.
  entries.reserve(changed_count_);
  // The pointers stay valid across growth because the entries never move.
  visit_changed(*this, first, [&](std::uint64_t number, Entry& entry) {
    entries.push_back({IndirectId{number, entry.generation}, &entry.object});
  });
  return entries;
}

void ObjectStore::move_changed(std::span<const ChangedMove> moves) {
  std::vector<std::uint32_t> taken;
  taken.reserve(moves.size());
  // Every source is taken out before any target is filed; a source that is not changed is skipped.
  for (const ChangedMove& move : moves) taken.push_back(is_changed(move.from) ? unfile(move.from) : kNoEntry);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (taken[i] == kNoEntry) continue;
    const auto& to = moves[i].to;
    if (!to) {
      release_entry(taken[i]);
      continue;
    }
    // Whatever already sits under the target, loaded or changed, is dropped.
    if (const std::uint32_t replaced = unfile(to->object); replaced != kNoEntry) release_entry(replaced);
    entries_[taken[i]].generation = static_cast<std::uint16_t>(to->generation);
    file_under(to->object, taken[i]);
    set_changed(to->object, true);
  }
}

std::vector<IndirectId> ObjectStore::changed_ids() const {
  std::vector<IndirectId> ids;
  ids.reserve(changed_count_);
  visit_changed(*this, 0,
                [&](std::uint64_t number, const Entry& entry) { ids.push_back(IndirectId{number, entry.generation}); });
  return ids;
}

void ObjectStore::commit_changes() {
  // Only the marks are cleared; every entry stays stored as a loaded one.
  std::ranges::fill(changed_bits_, 0);
  changed_beyond_.clear();
  changed_count_ = 0;
}

}  // namespace pdfkiln::cos
