#include "pdfkiln/src/cos/merge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdfkiln/src/cos/order_key.h"
#include "pdfkiln/src/cos/prefetch.h"
#include "pdfkiln/src/cos/xreftable.h"

namespace pdfkiln::cos {

namespace {

constexpr int kMaxPasses = 3;

// Whether any value within the object, the object itself included, passes `test`.
template <class Test>
bool holds_any(const Object& object, const Test& test) {
  if (test(object)) return true;
  if (const Array* array = object.as_array())
    return std::ranges::any_of(*array, [&](const Object& item) { return holds_any(item, test); });
  if (const Dictionary* dictionary = object.dictionary_or_stream_dictionary())
    return std::ranges::any_of(*dictionary,
                               [&](const Dictionary::Entry& entry) { return holds_any(entry.second, test); });
  return false;
}

// Objects that hold a not-a-number anywhere have no place in the order of
// Object::compare; they are kept out of the sort and never count as duplicates.
bool holds_nan(const Object& object) {
  return holds_any(object, [](const Object& value) {
    const std::optional<double> number = value.as_number();
    return number && std::isnan(*number);
  });
}

bool holds_reference(const Object& object) {
  return holds_any(object, [](const Object& value) { return value.is_ref(); });
}

// A digest of the content that equal objects share (whatever the sign of a zero), so
// that equal new objects are found without comparing every pair.
std::size_t content_hash(const Object& object);

std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

std::size_t bytes_hash(std::span<const std::uint8_t> bytes) {
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::size_t dictionary_hash(std::size_t seed, const Dictionary& dictionary) {
  for (const auto& [key, value] : dictionary) seed = mix(mix(seed, bytes_hash(key.as_bytes())), content_hash(value));
  return seed;
}

std::size_t content_hash(const Object& object) {
  const std::size_t seed = static_cast<std::size_t>(object.kind());
  switch (object.kind()) {
    case Object::Kind::Name:
      return mix(seed, bytes_hash(object.as_name()->as_bytes()));
    case Object::Kind::HexString:
    case Object::Kind::ParensString:
      return mix(seed, bytes_hash(*object.string_bytes()));
    case Object::Kind::Number: {
      const double number = *object.as_number();
      return mix(seed, std::hash<double>()(number == 0 ? 0.0 : number));
    }
    case Object::Kind::Array: {
      std::size_t hash = seed;
      for (const Object& item : *object.as_array()) hash = mix(hash, content_hash(item));
      return hash;
    }
    case Object::Kind::Ref: {
      const IndirectId id = *object.as_ref();
      return mix(mix(seed, id.object), id.generation);
    }
    case Object::Kind::Dictionary:
      return dictionary_hash(seed, *object.as_dictionary());
    case Object::Kind::Stream: {
      const Stream& stream = *object.as_stream();
      const std::size_t hash = dictionary_hash(seed, stream.dictionary);
      if (const auto* memory = std::get_if<InMemory>(&stream.source)) return mix(hash, bytes_hash(memory->bytes));
      return mix(mix(hash, 1), std::get<FileSource>(stream.source).offset);
    }
    default:
      return seed;
  }
}

constexpr std::size_t kNone = SIZE_MAX;
// Long enough for the whole of a page's new content stream.
constexpr std::size_t kOrderKeyLimit = 512;

// The new objects as sets of equal ones: each set by its first member, the members
// linked in the order they came. The sets are listed in content order, so that numbering
// them in turn gives each the number that sorting all objects by content (stably) and
// numbering the distinct ones would give. Objects that hold a not-a-number have no
// place in that order and equal nothing, not even themselves: each is a set of its own,
// after all others, in the order they came.
struct EqualSets {
  std::vector<std::size_t> firsts;
  std::vector<std::size_t> next_member;  // per object; kNone after the last of its set
  std::size_t ordered = 0;               // how many of the sets, from the first, are in content order
  // Per object, told for the first member of each set: false where it holds no reference,
  // so that no rewriting of references need look at it.
  std::vector<bool> may_refer;
};

EqualSets equal_sets_in_content_order(std::span<const ChangedEntry> objects) {
  EqualSets sets{{}, std::vector<std::size_t>(objects.size(), kNone), 0, std::vector<bool>(objects.size(), true)};
  std::vector<std::size_t> unordered;
  // Open addressing over the set indexes, at most half full.
  struct Set {
    std::size_t hash;
    std::size_t last;
  };
  std::vector<Set> found;
  // Each set's order key, made once from its first member while that object is at hand
  // rather than in another walk over all of them.
  OrderKeys keys(kOrderKeyLimit);
  std::vector<std::size_t> slots(std::bit_ceil(2 * objects.size() + 1), kNone);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ObjectPrefetch::ahead_of(i, objects);
    const Object& object = *objects[i].object;
    if (holds_nan(object)) {
      unordered.push_back(i);
      continue;
    }
    const std::size_t hash = content_hash(object);
    std::size_t slot = hash & mask;
    for (; slots[slot] != kNone; slot = (slot + 1) & mask) {
      const std::size_t set = slots[slot];
      if (found[set].hash == hash && *objects[sets.firsts[set]].object == object) break;
    }
    if (slots[slot] == kNone) {
      slots[slot] = found.size();
      found.push_back({hash, i});
      sets.firsts.push_back(i);
      keys.add(object);
      sets.may_refer[i] = holds_reference(object);
    } else {
      Set& set = found[slots[slot]];
      sets.next_member[set.last] = i;
      set.last = i;
    }
  }

  // The sets differ from each other, so their order is total; the sets of a later pass
  // often come in order already, which one look confirms. Only keys cut short that agree
  // as far as they go send the sort to the objects.
  std::vector<std::size_t> order(sets.firsts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const OrderKeys::CutBefore cut_before = [&](std::size_t a, std::size_t b) {
    return Object::compare(*objects[sets.firsts[a]].object, *objects[sets.firsts[b]].object) < 0;
  };
  if (!std::ranges::is_sorted(order, [&](std::size_t a, std::size_t b) { return keys.before(a, b, cut_before); })) {
    keys.sort(order, cut_before);
    std::vector<std::size_t> sorted;
    sorted.reserve(sets.firsts.size() + unordered.size());
    for (const std::size_t position : order) sorted.push_back(sets.firsts[position]);
    sets.firsts = std::move(sorted);
  }
  sets.ordered = sets.firsts.size();
  sets.firsts.insert(sets.firsts.end(), unordered.begin(), unordered.end());
  return sets;
}

// Replaces every reference that `find` gives another id for; see rewrite_references.
template <class Find>
bool rewrite_references_by(Object& object, const Find& find) {
  if (const auto id = object.as_ref()) {
    const std::optional<IndirectId> to = find(*id);
    if (!to || *to == *id) return false;
    object = Object(*to);
    return true;
  }
  bool rewritten = false;
  if (Array* array = object.as_array()) {
    for (Object& item : *array) rewritten |= rewrite_references_by(item, find);
  } else if (Dictionary* dictionary = object.dictionary_or_stream_dictionary()) {
    for (auto& entry : *dictionary) rewritten |= rewrite_references_by(entry.second, find);
  }
  return rewritten;
}

// The new ids of one pass's new objects, found from an old id through the objects'
// ascending numbers: a hashed map would cost a node for each of many thousand objects.
class PassRenumbering {
 public:
  explicit PassRenumbering(std::span<const ChangedEntry> fresh) : fresh_(fresh), to_(fresh.size()) {}

  void set(std::size_t position, IndirectId to) { to_[position] = to; }

  std::optional<IndirectId> find(IndirectId id) const {
    const std::optional<std::size_t> position = position_of(id.object);
    if (!position || fresh_[*position].id.generation != id.generation) return std::nullopt;
    return to_[*position];
  }

 private:
  std::optional<std::size_t> position_of(std::uint64_t number) const {
    if (fresh_.empty() || number < fresh_.front().id.object) return std::nullopt;
    // Numbers handed out in a row sit at their distance from the first.
    if (const std::uint64_t offset = number - fresh_.front().id.object;
        offset < fresh_.size() && fresh_[offset].id.object == number)
      return offset;
    const auto found =
        std::ranges::lower_bound(fresh_, number, {}, [](const ChangedEntry& entry) { return entry.id.object; });
    if (found == fresh_.end() || found->id.object != number) return std::nullopt;
    return static_cast<std::size_t>(found - fresh_.begin());
  }

  std::span<const ChangedEntry> fresh_;
  std::vector<IndirectId> to_;  // by position in fresh_
};

std::uint64_t threshold_of(const Document& document) {
  return document.sections().empty() ? 1 : highest_object_number(document.sections()) + 1;
}

// A pass numbers the sets it keeps from `threshold` on in strict content order. The
// next pass would find the same sets in the same order, and change nothing, unless
// rewriting references changed a kept object so that it equals another or stands out
// of that order; only its neighbours in the numbering can show that.
bool content_order_kept(const ObjectStore& store, std::uint64_t threshold, std::size_t ordered,
                        std::span<const std::uint64_t> rewritten) {
  const auto at = [&](std::size_t position) { return store.lookup(IndirectId{threshold + position, 0}); };
  const auto before = [&](std::size_t position) {
    const Object* first = at(position);
    const Object* second = at(position + 1);
    return first != nullptr && second != nullptr && Object::compare(*first, *second) < 0;
  };
  return std::ranges::all_of(rewritten, [&](std::uint64_t number) {
    const std::size_t position = number - threshold;
    if (position >= ordered) return true;  // holds a not-a-number: stays after the others, where it came
    return (position == 0 || before(position - 1)) && (position + 1 == ordered || before(position));
  });
}

struct PassOutcome {
  std::uint64_t saved = 0;
  bool another_pass_needed = false;
};

// One pass. The objects stay where the store keeps them: only the new ones move to
// their numbers, and references are rewritten in place. `folded_before` duplicates
// count as saved by this pass.
PassOutcome merge_pass(Document& document, std::uint64_t folded_before) {
  const std::uint64_t threshold = threshold_of(document);
  ObjectStore& store = document.store();
  // In ascending number, which is the order they were made in.
  const std::vector<ChangedEntry> fresh = store.changed_from(threshold);
  if (fresh.empty()) return {.saved = folded_before};

  PassRenumbering renumbering(fresh);
  std::vector<ChangedMove> moves;
  moves.reserve(fresh.size());
  std::uint64_t next = threshold;
  const EqualSets sets = equal_sets_in_content_order(fresh);
  for (const std::size_t first : sets.firsts) {
    const IndirectId new_id{next++, 0};
    for (std::size_t member = first; member != kNone; member = sets.next_member[member]) {
      renumbering.set(member, new_id);
      moves.push_back({fresh[member].id.object, member == first ? std::optional(new_id) : std::nullopt});
    }
  }

  const std::uint64_t before = document.next_object_number();
  document.next_object_number() = next;
  store.move_changed(moves);
  const auto new_id_of = [&](IndirectId id) { return renumbering.find(id); };
  std::vector<std::uint64_t> rewritten;  // kept new objects whose references changed
  // The kept new objects are numbered from the threshold in the order of their sets. Those
  // that hold no reference (a long document's new content streams) are left out of the
  // pass, which then reads none of their memory.
  std::vector<ChangedEntry> referring = store.changed_from(0);
  std::erase_if(referring, [&](const ChangedEntry& entry) {
    if (entry.id.object < threshold) return false;
    const std::uint64_t position = entry.id.object - threshold;
    return position < sets.firsts.size() && !sets.may_refer[sets.firsts[static_cast<std::size_t>(position)]];
  });
  for (std::size_t step = 0; step < referring.size(); ++step) {
    ObjectPrefetch::ahead_of(step, referring);
    const auto [id, object] = referring[step];
    if (rewrite_references_by(*object, new_id_of) && id.object >= threshold) rewritten.push_back(id.object);
  }
  // The trailer may refer to a new object too (a new /Info, say).
  Object trailer(document.trailer());
  if (rewrite_references_by(trailer, new_id_of)) document.set_trailer(std::move(*trailer.as_dictionary()));
  const std::uint64_t saved = (before > next ? before - next : 0) + folded_before;
  return {.saved = saved,
          .another_pass_needed = (before != next || folded_before != 0) &&
                                 !content_order_kept(store, threshold, sets.ordered, rewritten)};
}

}  // namespace

bool rewrite_references(Object& object, const Renumbering& renumbering) {
  return rewrite_references_by(object, [&](IndirectId id) -> std::optional<IndirectId> {
    const auto found = renumbering.find(id);
    if (found == renumbering.end()) return std::nullopt;
    return found->second;
  });
}

std::uint64_t merge_duplicate_objects(Document& document, std::uint64_t folded_before) {
  document.finish_flate_streams();
  std::uint64_t total = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const PassOutcome outcome = merge_pass(document, pass == 0 ? folded_before : 0);
    total += outcome.saved;
    if (!outcome.another_pass_needed) break;
  }
  return total;
}

}  // namespace pdfkiln::cos
