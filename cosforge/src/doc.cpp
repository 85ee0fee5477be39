/*
 * Runs one document: an object cache of indirect objects, a trailer dictionary and an output file.
 * Objects get increasing numbers through MakeIndirect. Save walks the cache and writes each dirty
 * object into the open section, which WriteNow may have started earlier; the writer then ends it
 * and the file is flushed. Close releases the section, the file, the trailer and the cache in that
 * order, breaking the holds between the document and its objects.
 */
#include "cosforge/src/doc.h"

#include <string>

#include "cosforge/src/array.h"
#include "cosforge/src/cos_assert.h"
#include "cosforge/src/cosconv.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/file_stream.h"
#include "cosforge/src/literal.h"
#include "cosforge/src/mem_reader.h"
#include "cosforge/src/objref.h"
#include "cosforge/src/stream.h"
#include "cosforge/src/text_writer.h"

namespace Cos {

Doc::Doc() = default;

Doc::~Doc() = default;

RefCPtr<Doc> Doc::New() {
  RefCPtr<Doc> doc(new Doc());
  // Made indirect before anything else, the catalog takes number 1, since numbering starts there.
  const RefCPtr<ObjRef> catalog = doc->MakeIndirect(RefCPtr<Obj>(new DictBase(*doc)));
  doc->trailer_ = new DictBase(*doc);
  doc->trailer_->Set("Root", catalog);
  return doc;
}

RefCPtr<ObjRef> Doc::MakeIndirect(const RefCPtr<Obj>& object) {
  if (!object->IsIndirect()) {
    object->SetKey({next_object_number_++, 0});
    cache_.Add(object);
  }
  return RefCPtr<ObjRef>(new ObjRef(*this, object->GetKey()));
}

RefCPtr<Obj> Doc::GetObj(std::uint32_t number, std::uint32_t generation) {
  // An object the cache no longer has can be answered only from the table a save wrote.
  if (RefCPtr<Obj> cached = cache_.Lookup({number, generation})) return cached;
  switch (xref_table_.Get(number).status) {
    case XRefEntry::FREE:
      return RefCPtr<Obj>(new Null(*this));
    case XRefEntry::IN_USE:
      // Written and dropped from memory; reading it back from the file is not supported.
      throw NotImplementedError("Doc::GetObj");
    default:
      throw BadObjectRefError(number, generation);
  }
}

RefCPtr<Obj> Doc::GetRoot() const { return trailer_->Get("Root"); }

RefCPtr<Array> Doc::NewArray() { return RefCPtr<Array>(new Array(*this)); }

RefCPtr<DictBase> Doc::NewDict() { return RefCPtr<DictBase>(new DictBase(*this)); }

RefCPtr<Null> Doc::NewNull() { return RefCPtr<Null>(new Null(*this)); }

RefCPtr<Name> Doc::NewName(std::string_view bytes) {
  return RefCPtr<Name>(new Name(*this, std::string(bytes), NameText(bytes)));
}

RefCPtr<Number> Doc::NewInteger(std::int32_t value) {
  return RefCPtr<Number>(new Number(*this, value, IntegerText(value)));
}

RefCPtr<Number> Doc::NewNumber(double value) {
  return RefCPtr<Number>(new Number(*this, value, NumberText(value)));
}

RefCPtr<Number> Doc::NewCount(std::uint64_t value) {
  // The text comes from the integer, so it stays exact where the double would round, as above
  // 2^53.
  return RefCPtr<Number>(new Number(*this, static_cast<double>(value), std::to_string(value)));
}

RefCPtr<String> Doc::NewString(std::string_view bytes) {
  return RefCPtr<String>(new String(*this, std::string(bytes), LiteralStringText(bytes)));
}

RefCPtr<Stream> Doc::NewStream(std::string data) {
  const RefCPtr<Obj> dict(new DictBase(*this));
  // The length is taken before `data` is moved into the reader factory below.
  dict->Set("Length", NewCount(data.size()));
  RefCPtr<Stream> stream(new Stream(*this, dict));
  stream->SetReaderFactory(std::make_unique<MemReaderFactory>(std::move(data)));
  return stream;
}

RefCPtr<ObjRef> Doc::AddStream(std::string data) { return MakeIndirect(NewStream(std::move(data))); }

TextWriter& Doc::SectionWriter(std::string_view header) {
  if (!file_) throw CantAppendStreamError();
  std::iostream& out = *file_;
  if (!out) throw BadStreamError();
  if (!section_) {
    // A new section starts at the end of what the file already holds, so a later save appends
    // after the earlier one.
    out.seekp(0, std::ios::end);
    out.clear();
    section_ = std::make_unique<TextWriter>(out, "\n", 79, 2);
    section_->WriteTokenText(header);
  }
  return *section_;
}

void Doc::WriteNow(const RefCPtr<Obj>& object, std::string_view header) {
  const RefCPtr<Obj> target = object->Deref();
  COS_ASSERT(target->IsIndirect());
  TextWriter& writer = SectionWriter(header);
  writer.BeginObject(target->GetKey());
  target->Write(writer);
  writer.EndObject();
  if (!*file_) throw StreamWriteError();
}

void Doc::Save(std::string_view header) {
  TextWriter& writer = SectionWriter(header);
  // The section ends here whatever happens: a failed save does not leave it open.
  const std::unique_ptr<TextWriter> section = std::move(section_);
  for (const ObjectCache::Node& node : cache_.Nodes()) {
    Obj& object = *node.object;
    if (!object.IsDirty()) continue;
    writer.BeginObject(object.GetKey());
    object.Write(writer);
    writer.EndObject();
  }
  writer.Finish(*this);
  // What the stream still buffers reaches the file only now; a full disk shows here.
  std::iostream& out = *file_;
  out.flush();
  if (!out) throw StreamWriteError();
}

void Doc::Close() {
  // The section writer was made over the file's stream, so it is released before the file.
  section_.reset();
  file_.reset();
  trailer_ = nullptr;
  cache_.Clear();
  xref_table_ = XRefTable();
}

}  // namespace Cos

namespace Cos {

RefCPtr<Doc> CreateDocFile(std::string_view utf8_path, bool allow_existing) {
  // The file is created first, so a failure to create it throws before any document exists.
  std::unique_ptr<std::iostream> file = FileStream::Create(std::string(utf8_path), allow_existing);
  RefCPtr<Doc> doc = Doc::New();
  doc->file_ = std::move(file);
  doc->file_name_ = utf8_path;
  return doc;
}

}  // namespace Cos
