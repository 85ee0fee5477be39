#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "cosforge/src/objcache.h"
#include "cosforge/src/refcptr.h"
#include "cosforge/src/xreftable.h"

namespace Cos {

class Array;
class Name;
class Number;
class ObjRef;
class Stream;
class String;

// One PDF document being created: its trailer, its indirect objects and the numbers
// they get. The document and its objects hold each other, so its owner calls Close
// before letting it go.
class Doc : public RefCountBase {
 public:
  // A document without a file: the catalog, empty, is object 1, and the trailer's
  // Root refers to it.
  static RefCPtr<Doc> New();
  ~Doc() override;
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;

  // Gives the object the next number, generation 0, and keeps it in the cache. An
  // object that already has a key keeps it: a second number would write it twice and
  // leave its references to the first number pointing nowhere.
  RefCPtr<ObjRef> MakeIndirect(const RefCPtr<Obj>& object);
  // The object a reference stands for: a cached object, or a null for a free number.
  RefCPtr<Obj> GetObj(std::uint32_t number, std::uint32_t generation);

  RefCPtr<Obj> GetTrailer() const { return trailer_; }
  RefCPtr<Obj> GetRoot() const;
  RefCPtr<Array> NewArray();
  RefCPtr<Name> NewName(std::string_view bytes);
  RefCPtr<Number> NewInteger(std::int32_t value);
  RefCPtr<String> NewString(std::string_view bytes);
  // A direct stream of a copy of `data` with "Length" in its dictionary.
  RefCPtr<Stream> NewStream(std::string data);
  RefCPtr<ObjRef> AddStream(std::string data);

  // Releases the trailer and every cached object, so that the last release of the
  // document can free it. Afterwards the document only answers with errors.
  void Close();

  std::uint32_t NextObjectNumber() const { return next_object_number_; }
  // The latest entry of every number that a save wrote.
  XRefTable& GetXRefTable() { return xref_table_; }
  const ObjectCache& GetObjectCache() const { return cache_; }

 private:
  static constexpr std::uint32_t kCacheCapacity = 199;

  Doc();

  RefCPtr<Obj> trailer_;
  XRefTable xref_table_;
  ObjectCache cache_{kCacheCapacity};
  std::uint32_t next_object_number_ = 1;
};

}  // namespace Cos
