#include "pdfkiln/src/cos/objectcache.h"

#include <algorithm>

namespace pdfkiln::cos {

const Object* ObjectStore::find(const Map& map, IndirectId id) {
  const auto found = map.find(id.object);
  if (found == map.end() || found->second.generation != id.generation) return nullptr;
  return &found->second.object;
}

const Object* ObjectStore::lookup(IndirectId id) const {
  if (const Object* loaded = find(loaded_, id)) return loaded;
  return find(changed_, id);
}

void ObjectStore::insert(IndirectId id, Object object, StoreSlot slot) {
  auto& into = slot == StoreSlot::Loaded ? loaded_ : changed_;
  auto& other = slot == StoreSlot::Loaded ? changed_ : loaded_;
  into.insert_or_assign(id.object, Entry{std::move(object), static_cast<std::uint16_t>(id.generation)});
  other.erase(id.object);
}

std::vector<StoredObject> ObjectStore::take_changed_objects() {
  std::vector<std::pair<std::uint64_t, Entry*>> ordered;
  ordered.reserve(changed_.size());
  for (auto& [number, entry] : changed_) ordered.emplace_back(number, &entry);
  std::ranges::sort(ordered, {}, &std::pair<std::uint64_t, Entry*>::first);
  std::vector<StoredObject> taken;
  taken.reserve(ordered.size());
  for (const auto& [number, entry] : ordered)
    taken.push_back({std::move(entry->object), IndirectId{number, entry->generation}});
  changed_.clear();
  return taken;
}

std::vector<ChangedEntry> ObjectStore::changed_from(std::uint64_t first) {
  std::vector<ChangedEntry> entries;
  for (auto& [number, entry] : changed_) {
    if (number >= first) entries.push_back({IndirectId{number, entry.generation}, &entry.object});
  }
  std::ranges::sort(entries, {}, [](const ChangedEntry& entry) { return entry.id.object; });
  return entries;
}

void ObjectStore::move_changed(std::span<const ChangedMove> moves) {
  std::vector<Map::node_type> nodes;
  nodes.reserve(moves.size());
  for (const ChangedMove& move : moves) nodes.push_back(changed_.extract(move.from));
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const auto& to = moves[i].to;
    if (!to || nodes[i].empty()) continue;
    nodes[i].key() = to->object;
    nodes[i].mapped().generation = static_cast<std::uint16_t>(to->generation);
    loaded_.erase(to->object);
    auto placed = changed_.insert(std::move(nodes[i]));
    if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
  }
}

std::vector<IndirectId> ObjectStore::changed_ids() const {
  std::vector<IndirectId> ids;
  ids.reserve(changed_.size());
  for (const auto& [number, entry] : changed_) ids.push_back(IndirectId{number, entry.generation});
  std::ranges::sort(ids, {}, [](const IndirectId& id) { return id.object; });
  return ids;
}

const Object* ObjectStore::changed_object(IndirectId id) const {
  if (const Object* changed = find(changed_, id)) return changed;
  return find(loaded_, id);
}

void ObjectStore::commit_changes() {
  for (auto& [number, entry] : changed_) loaded_.insert_or_assign(number, std::move(entry));
  changed_.clear();
}

}  // namespace pdfkiln::cos
