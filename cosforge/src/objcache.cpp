/*
 * Keeps objects by key in a list with a map from key to node, with the newest unpinned node at
 * head_. Lookups move a node to head_. Pinned nodes sit in front of head_, are never moved, and
 * stay until Clear. Inserting past capacity evicts, walking from the oldest node towards head_.
 */
#include "cosforge/src/objcache.h"

#include "cosforge/src/cos_assert.h"

namespace Cos {

RefCPtr<Obj> ObjectCache::Lookup(ObjKey key) {
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return nullptr;
  const List::iterator node = found->second;
  // Pinned nodes stay where they are; moving one to head_ would mix it back among the counted
  // nodes.
  if (!node->pinned && node != head_) {
    nodes_.splice(head_, nodes_, node);
    head_ = node;
  }
  return node->object;
}

void ObjectCache::Add(const RefCPtr<Obj>& pobj) {
  COS_ASSERT(pobj->Deref() == pobj);
  if (!by_key_.contains(pobj->GetKey())) Insert(pobj);
}

void ObjectCache::Insert(const RefCPtr<Obj>& object) {
  head_ = nodes_.insert(head_, Node{object, false});
  by_key_.emplace(object->GetKey(), head_);
  ++unpinned_count_;
  if (unpinned_count_ > capacity_) Evict();
}

void ObjectCache::Evict() {
  // `after` is the node behind the one looked at; the walk goes from the oldest
  // unpinned node towards the head, which it leaves alone.
  List::iterator after = nodes_.end();
  while (unpinned_count_ > capacity_) {
    const List::iterator node = std::prev(after);
    // The newest unpinned node is never evicted, so the loop can stop while still over capacity.
    if (node == head_) break;
    // Dirty objects are never dropped; pinning one moves it to the front and takes it out of the
    // count.
    if (node->object->IsDirty()) {
      node->pinned = true;
      nodes_.splice(nodes_.begin(), nodes_, node);
      --unpinned_count_;
    } else if (node->object->RefCount() == 1) {
      by_key_.erase(node->object->GetKey());
      nodes_.erase(node);
      --unpinned_count_;
    } else {
      after = node;
    }
  }
}

void ObjectCache::Clear() {
  by_key_.clear();
  nodes_.clear();
  head_ = nodes_.end();
  unpinned_count_ = 0;
}

}  // namespace Cos
