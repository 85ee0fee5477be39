#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "cosforge/src/obj.h"

namespace Cos {

// Holds every indirect object of a document. Beyond the capacity, clean objects that
// nobody else holds are dropped, least recently used first; objects with unsaved
// changes are pinned instead and kept for good.
class ObjectCache {
 public:
  struct Node {
    RefCPtr<Obj> object;
    bool pinned = false;
  };
  using List = std::list<Node>;

  explicit ObjectCache(std::uint32_t capacity) : capacity_(capacity) {}

  // A hit on an unpinned object makes it the most recently used.
  RefCPtr<Obj> Lookup(ObjKey key);
  // The object itself, never a reference to it; nothing happens when its key is known.
  void Add(const RefCPtr<Obj>& object);
  // Every object, pinned ones first, then the rest from the most recently used.
  const List& Nodes() const { return nodes_; }
  void Clear();

 private:
  void Insert(const RefCPtr<Obj>& object);
  void Evict();

  std::unordered_map<ObjKey, List::iterator> by_key_;
  std::uint32_t capacity_;
  List nodes_;
  List::iterator head_ = nodes_.end();  // the first unpinned node
  std::uint32_t unpinned_count_ = 0;
};

}  // namespace Cos
