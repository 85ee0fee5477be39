#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "cosforge/src/array.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/literal.h"
#include "cosforge/src/objcache.h"
#include "cosforge/src/objref.h"
#include "cosforge/src/stream.h"
#include "cosforge/src/refcptr.h"
#include "cosforge/src/xreftable.h"

namespace Cos {

class TextWriter;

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
  RefCPtr<DictBase> NewDict();
  RefCPtr<Null> NewNull();
  RefCPtr<Name> NewName(std::string_view bytes);
  RefCPtr<Number> NewInteger(std::int32_t value);
  RefCPtr<Number> NewNumber(double value);
  // A number for a size, count or offset, beyond the 32-bit signed range if need be.
  RefCPtr<Number> NewCount(std::uint64_t value);
  RefCPtr<String> NewString(std::string_view bytes);
  // A direct stream of a copy of `data` with "Length" in its dictionary.
  RefCPtr<Stream> NewStream(std::string data);
  RefCPtr<ObjRef> AddStream(std::string data);

  // Appends the objects changed since the last save, a cross-reference section for
  // them and a trailer to the document's file: the first save writes the whole file
  // after `header`, later ones are incremental updates. CantAppendStreamError without a
  // file, BadStreamError when the file already failed, StreamWriteError when a write or
  // the final flush fails.
  void Save(std::string_view header);

  // Writes the indirect object `object` names to the file now, as part of the section
  // that the next Save ends, so that it need not stay in memory: it is then clean, and
  // the cache drops it once nobody holds it. An object written so must not change or be
  // looked up again. The first object of a section starts it with `header`, as Save
  // would; errors as for Save.
  void WriteNow(const RefCPtr<Obj>& object, std::string_view header);

  // Releases the trailer and every cached object and closes the file, so that the last
  // release of the document can free it. Afterwards the document only answers with
  // errors.
  void Close();

  const std::string& GetFileName() const { return file_name_; }
  std::uint32_t NextObjectNumber() const { return next_object_number_; }
  std::uint32_t PreviousSectionOffset() const { return previous_section_offset_; }
  void SetPreviousSectionOffset(std::uint32_t offset) { previous_section_offset_ = offset; }
  // The latest entry of every number that a save wrote.
  XRefTable& GetXRefTable() { return xref_table_; }
  const ObjectCache& GetObjectCache() const { return cache_; }

 private:
  static constexpr std::uint32_t kCacheCapacity = 199;

  friend RefCPtr<Doc> CreateDocFile(std::string_view utf8_path, bool allow_existing);

  Doc();

  // The writer of a section that WriteNow has begun and Save has not yet ended; after
  // `header` when it opens one.
  TextWriter& SectionWriter(std::string_view header);

  RefCPtr<Obj> trailer_;
  std::unique_ptr<std::iostream> file_;
  std::unique_ptr<TextWriter> section_;
  XRefTable xref_table_;
  ObjectCache cache_{kCacheCapacity};
  std::uint32_t next_object_number_ = 1;
  std::string file_name_;
  std::uint32_t previous_section_offset_ = 0;
};

// A new document writing to a new file at the path (UTF-8), which replaces an existing
// file only when `allow_existing` is set. FileAlreadyExistsError or FileOpenFailedError
// with the path; no document is made then.
RefCPtr<Doc> CreateDocFile(std::string_view utf8_path, bool allow_existing);

}  // namespace Cos
