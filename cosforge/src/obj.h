#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cosforge/src/obj_key.h"
#include "cosforge/src/refcptr.h"

namespace Cos {

class Doc;
class DictBase;
class DocWriter;
class ReaderFactory;

// The kinds of object in the order in which Compare ranks different kinds: by the
// byte order of their class names.
enum class ObjKind { Array, DictBase, Name, Null, Number, ObjRef, Stream, String };

// One (key text, value) entry of a dictionary.
using DictEntry = std::pair<std::string, RefCPtr<class Obj>>;

class CompareWalk;

// A PDF object of one document. Objects are made by their document's factories,
// direct, dirty and uncontained; a document makes them indirect by giving them a key.
// Each object holds its document, and the document holds its indirect objects, so
// Doc::Close must break that cycle.
class Obj : public RefCountBase {
 public:
  ~Obj() override;
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;

  // A copy belonging to `target`.
  virtual RefCPtr<Obj> Clone(Doc& target) const = 0;
  RefCPtr<Obj> Duplicate() const;

  virtual bool IsShared() const = 0;
  virtual bool IsDirty() const = 0;

  // A total order of values: -1, 0 or 1.
  int Compare(const Obj& other) const;
  // The same inside a comparison that is already under way.
  virtual int CompareWithin(const Obj& other, CompareWalk& walk) const = 0;

  // What the object stands for: itself, or for a reference the object it names.
  virtual RefCPtr<const Obj> Deref() const;
  virtual RefCPtr<Obj> Deref();

  std::uint32_t GetOffset() const;
  void SetOffset(std::uint32_t offset);

  virtual bool IsNull() const { return false; }
  virtual bool IsArray() const { return false; }
  virtual bool IsDict() const { return false; }
  virtual bool IsStream() const { return false; }
  virtual bool IsLiteral() const { return false; }
  virtual bool IsString() const { return false; }
  virtual bool IsName() const { return false; }

  virtual RefCPtr<DictBase> GetDict();
  virtual RefCPtr<const DictBase> GetDict() const;
  virtual std::int32_t GetInteger() const;
  virtual double GetDouble() const;
  virtual std::string GetString() const;
  virtual std::string GetName() const;

  // Text for error messages.
  virtual void Dump(std::ostream& out) const = 0;
  std::string DumpText() const;

  virtual bool IsEmpty() const = 0;
  virtual std::uint32_t Size() const = 0;

  // Arrays.
  virtual RefCPtr<Obj> Get(std::uint32_t index) const;
  virtual const RefCPtr<Obj>& At(std::uint32_t index) const;
  virtual void Append(RefCPtr<Obj> object);
  virtual void Prepend(RefCPtr<Obj> object);

  // Dictionaries.
  virtual RefCPtr<Obj> Get(std::string_view key) const;
  virtual bool Has(std::string_view key) const;
  virtual std::uint32_t MergeAll(const Obj& dict);
  virtual std::uint32_t MergeMissing(const Obj& dict);
  virtual void Set(std::string_view key, RefCPtr<Obj> value);
  // The entries in the order in which they were last set.
  virtual std::vector<DictEntry> Entries() const;

  virtual std::vector<RefCPtr<Obj>> Elements();

  // Streams.
  virtual void SetReaderFactory(std::unique_ptr<ReaderFactory> factory);
  virtual const ReaderFactory& GetReaderFactory() const;

  virtual void Write(DocWriter& writer) = 0;

  Doc& GetDoc() const { return *document_; }
  // The key of an indirect object (for a reference, the key it names).
  ObjKey GetKey() const;
  bool IsIndirect() const { return !key_.IsDirect(); }
  bool IsContained() const { return contained_; }

  // Whether `target` can be reached from this object through the objects it holds
  // (references are not followed): holding it would make a cycle of owners.
  bool Holds(const Obj& target) const;

  virtual ObjKind Kind() const = 0;

 protected:
  explicit Obj(Doc& document);

  RefCPtr<Obj> Self();
  RefCPtr<const Obj> Self() const;

  void SetKey(ObjKey key) { key_ = key; }
  void MarkDirty() const { dirty_ = true; }
  void MarkClean() { dirty_ = false; }
  bool DirtyFlag() const { return dirty_; }

  // The objects held directly, for Holds.
  virtual std::vector<const Obj*> HeldObjects() const { return {}; }

 private:
  friend class Array;  // marks what it takes in as contained
  friend class Doc;    // gives objects their keys
  void MarkContained() { contained_ = true; }

  RefCPtr<Doc> document_;
  ObjKey key_;
  bool contained_ = false;
  mutable bool dirty_ = true;
  std::uint32_t offset_ = 0;
};

// -1, 0 or 1 as `a` is below, equal to or above `b`.
template <class T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The pairs of objects being compared further up the stack: meeting one again means
// that the comparison runs in a circle through references and would never end.
class CompareWalk {
 public:
  // Marks the pair open for the life of the guard; ContainSelfError on `self` when it
  // already is.
  class Guard {
   public:
    Guard(CompareWalk& walk, const Obj& self, const Obj& other);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    CompareWalk& walk_;
    std::pair<const Obj*, const Obj*> pair_;
  };

 private:
  std::set<std::pair<const Obj*, const Obj*>> open_;
};

}  // namespace Cos
