// The object store against a plain ordered map of the same entries, under random
// operations on numbers that the store keeps in its table, past it, and far beyond.
#include "pdfkiln/src/cos/objectcache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace pdfkiln::cos {
namespace {

// What the store should hold for one number: the last object inserted there or moved there, its
// generation (a move always gives 0), and whether it still counts as changed.
struct ModelEntry {
  Object object;
  std::uint16_t generation;
  bool changed;
};
using Model = std::map<std::uint64_t, ModelEntry>;

// std::map keeps keys ascending, so the ids come out in number order from first upward.
// changed_ids and changed_from are expected to give that same order.
std::vector<IndirectId> changed_ids_of(const Model& model, std::uint64_t first = 0) {
  std::vector<IndirectId> ids;
  for (auto it = model.lower_bound(first); it != model.end(); ++it) {
    if (it->second.changed) ids.push_back(IndirectId{it->first, it->second.generation});
  }
  return ids;
}

// Checks each probed number. A number the model lacks must not be found at generation 0. A number
// it has must be found at its own generation and not at the next one. The store's changed list and
// has_changes must match the model.
void expect_same(const ObjectStore& store, const Model& model, std::span<const std::uint64_t> numbers) {
  for (const std::uint64_t number : numbers) {
    SCOPED_TRACE(number);
    const auto found = model.find(number);
    EXPECT_EQ(store.is_changed(number), found != model.end() && found->second.changed);
    if (found == model.end()) {
      EXPECT_EQ(store.lookup(IndirectId{number, 0}), nullptr);
      continue;
    }
    const Object* object = store.lookup(IndirectId{number, found->second.generation});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(*object, found->second.object);
    EXPECT_EQ(store.lookup(IndirectId{number, found->second.generation + 1u}), nullptr);
  }
  EXPECT_EQ(store.changed_ids(), changed_ids_of(model));
  EXPECT_EQ(store.has_changes(), !changed_ids_of(model).empty());
}

TEST(ObjectStore, KeepsWhatAnOrderedMapKeeps) {
  // A fixed seed makes every run take the same steps, so a failure repeats. pick(n) draws
  // uniformly from 0 to n - 1, and n must not be zero.
  std::mt19937_64 random(20251214);
  const auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
  // Enough numbers of a small document that the table grows past numbers stored beyond
  // it first; numbers around the end of the most a file can make expected, and far
  // beyond any table.
  std::vector<std::uint64_t> numbers;
  for (std::uint64_t n = 0; n < 1500; ++n) numbers.push_back(n);
  // Each edge adds twenty numbers, from 70 below it to 63 above it in steps of 7. For 2048 these
  // are 1978, 1985, and so on up to 2111.
  for (const std::uint64_t edge : {std::uint64_t{2048}, std::uint64_t{3000}, std::uint64_t{5000},
                                   std::uint64_t{1} << 21, std::uint64_t{1} << 40}) {
    for (std::uint64_t n = edge - 70; n < edge + 70; n += 7) numbers.push_back(n);
  }
  int counter = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ObjectStore store;
    Model model;
    // Only odd rounds call expect_numbers, with a count below 2^22. The same operations are then
    // checked both with and without that hint.
    if (round % 2 == 1) store.expect_numbers(pick(std::uint64_t{1} << 22));
    for (int step = 0; step < 4000; ++step) {
      const std::uint64_t number = numbers[pick(numbers.size())];
      // Cases 0 to 3 insert, on half of all steps. Case 4 moves, case 5 queries, and case 6 or 7
      // commits or takes, one time in four.
      switch (pick(8)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          const IndirectId id{number, static_cast<std::uint32_t>(pick(3))};
          const bool changed = pick(2) == 1;
          // counter gives each inserted object a value no earlier insert had, so a stale object
          // cannot pass for the current one.
          store.insert(id, Object(++counter), changed ? StoreSlot::Changed : StoreSlot::Loaded);
          model[number] = {Object(counter), static_cast<std::uint16_t>(id.generation), changed};
          break;
        }
        case 4: {
          std::vector<ChangedMove> moves;
          for (std::uint64_t k = pick(5); k > 0; --k) {
            std::optional<IndirectId> to;
            if (pick(4) != 0) to = IndirectId{numbers[pick(numbers.size())], 0};
            moves.push_back({numbers[pick(numbers.size())], to});
          }
          store.move_changed(moves);
          // The model takes all sources first and only then fills the targets. A source that is
          // absent, or present but not changed, is left as it is. A number named twice as a source
          // is taken only once. A move with no target just removes its source. A later target
          // overwrites an earlier one, and each landed entry has generation 0 and stays changed.
          std::vector<std::optional<ModelEntry>> taken;
          for (const ChangedMove& move : moves) {
            const auto found = model.find(move.from);
            if (found == model.end() || !found->second.changed) {
              taken.emplace_back();
              continue;
            }
            taken.emplace_back(std::move(found->second));
            model.erase(found);
          }
          for (std::size_t i = 0; i < moves.size(); ++i) {
            if (!taken[i] || !moves[i].to) continue;
            model[moves[i].to->object] = {taken[i]->object, 0, true};
          }
          break;
        }
        case 5: {
          // changed_from must list the changed entries at or above number, in ascending order.
          const std::vector<ChangedEntry> from = store.changed_from(number);
          std::vector<IndirectId> ids;
          for (const ChangedEntry& entry : from) ids.push_back(entry.id);
          EXPECT_EQ(ids, changed_ids_of(model, number));
          break;
        }
        case 6:
          if (pick(4) == 0) {
            store.commit_changes();
            // commit_changes keeps every object and clears only its changed flag.
            for (auto& [at, entry] : model) entry.changed = false;
          }
          break;
        default:
          if (pick(4) == 0) {
            // The taken objects must come in number order and match the model's. The model then
            // drops them, so the final check expects them gone from the store.
            const std::vector<StoredObject> taken = store.take_changed_objects();
            std::vector<IndirectId> ids;
            for (const StoredObject& stored : taken) {
              ids.push_back(stored.id);
              // model.at throws if the store hands back a number the model does not hold, which
              // fails the test.
              EXPECT_EQ(stored.object, model.at(stored.id.object).object);
            }
            EXPECT_EQ(ids, changed_ids_of(model));
            std::erase_if(model, [](const auto& entry) { return entry.second.changed; });
          }
          break;
      }
    }
    expect_same(store, model, numbers);
  }
}

}  // namespace
}  // namespace pdfkiln::cos
