#include "pdfkiln/src/cos/merge.h"

#include <algorithm>
#include <cmath>

#include "pdfkiln/src/cos/xreftable.h"

namespace pdfkiln::cos {

namespace {

constexpr int kMaxPasses = 3;

// Objects that hold a not-a-number anywhere have no place in the order of
// Object::compare; they are kept out of the sort and never count as duplicates.
bool holds_nan(const Object& object) {
  switch (object.kind()) {
    case Object::Kind::Number:
      return std::isnan(*object.as_number());
    case Object::Kind::Array:
      return std::ranges::any_of(*object.as_array(), holds_nan);
    case Object::Kind::Dictionary:
    case Object::Kind::Stream:
      return std::ranges::any_of(*object.dictionary_or_stream_dictionary(),
                                 [](const Dictionary::Entry& entry) { return holds_nan(entry.second); });
    default:
      return false;
  }
}

// New objects in content order: the comparable ones sorted (stably), then those with
// a not-a-number in the order they came.
void sort_by_content(std::vector<StoredObject>& objects) {
  const auto comparable_end =
      std::stable_partition(objects.begin(), objects.end(), [](const StoredObject& s) { return !holds_nan(s.object); });
  std::stable_sort(objects.begin(), comparable_end, [](const StoredObject& a, const StoredObject& b) {
    return Object::compare(a.object, b.object) < 0;
  });
}

std::uint64_t threshold_of(const Document& document) {
  return document.sections().empty() ? 1 : highest_object_number(document.sections()) + 1;
}

// One pass; returns how many numbers it saved.
std::uint64_t merge_pass(Document& document) {
  const std::uint64_t threshold = threshold_of(document);
  std::vector<StoredObject> existing;
  std::vector<StoredObject> fresh;
  for (StoredObject& stored : document.store().take_changed_objects())
    (stored.id.object < threshold ? existing : fresh).push_back(std::move(stored));

  ObjectStore& store = document.store();
  if (fresh.empty()) {
    for (StoredObject& stored : existing) store.insert(stored.id, std::move(stored.object), StoreSlot::Changed);
    return 0;
  }

  sort_by_content(fresh);
  Renumbering renumbering;
  renumbering.reserve(fresh.size());
  std::vector<StoredObject> kept;
  std::uint64_t next = threshold;
  for (StoredObject& stored : fresh) {
    if (!kept.empty() && stored.object == kept.back().object) {
      renumbering.emplace(stored.id, kept.back().id);
      continue;
    }
    const IndirectId new_id{next++, 0};
    renumbering.emplace(stored.id, new_id);
    kept.push_back({std::move(stored.object), new_id});
  }

  const std::uint64_t before = document.next_object_number();
  document.next_object_number() = next;
  for (std::vector<StoredObject>* list : {&existing, &kept}) {
    for (StoredObject& stored : *list) {
      rewrite_references(stored.object, renumbering);
      store.insert(stored.id, std::move(stored.object), StoreSlot::Changed);
    }
  }
  // The trailer may refer to a new object too (a new /Info, say).
  Object trailer(document.trailer());
  if (rewrite_references(trailer, renumbering)) document.set_trailer(std::move(*trailer.as_dictionary()));
  return before > next ? before - next : 0;
}

}  // namespace

bool rewrite_references(Object& object, const Renumbering& renumbering) {
  if (const auto id = object.as_ref()) {
    const auto found = renumbering.find(*id);
    if (found == renumbering.end()) return false;
    object = Object(found->second);
    return true;
  }
  bool rewritten = false;
  if (Array* array = object.as_array()) {
    for (Object& item : *array) rewritten |= rewrite_references(item, renumbering);
  } else if (Dictionary* dictionary = object.dictionary_or_stream_dictionary()) {
    for (auto& entry : *dictionary) rewritten |= rewrite_references(entry.second, renumbering);
  }
  return rewritten;
}

std::uint64_t merge_duplicate_objects(Document& document) {
  std::uint64_t total = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const std::uint64_t before = document.next_object_number();
    total += merge_pass(document);
    if (document.next_object_number() == before) break;
  }
  return total;
}

}  // namespace pdfkiln::cos
