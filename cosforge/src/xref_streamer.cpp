/*
 * Builds a cross-reference stream in memory and writes it as one object. BeginXRef takes the
 * current file position, each BeginSubsection adds a first number and a count to the Index pairs,
 * and each WriteEntry appends seven packed bytes. WriteTrailer adds an entry for the stream itself
 * at the position taken in BeginXRef, then makes the stream, fills its dictionary and writes it.
 * The calls must come in that order, since the stream's own entry points at the section's start.
 */
#include "cosforge/src/xref_streamer.h"

#include "cosforge/src/array.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/literal.h"
#include "cosforge/src/objref.h"
#include "cosforge/src/text_writer.h"

namespace Cos {
namespace {

// Writes the low `width` bytes of value, most significant first: 0x00012345 at width 4 gives 00 01
// 23 45, and IN_USE at width 1 gives the single byte 01.
void AppendBigEndian(std::string& bytes, std::uint32_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

void XRefTableStreamer::BeginXRef() {
  position_ = writer_.Tell();
  writer_.RecordXRefPosition(position_);
}

void XRefTableStreamer::BeginSubsection(std::uint32_t first, std::uint32_t count) {
  index_.push_back(first);
  index_.push_back(count);
}

void XRefTableStreamer::WriteEntry(const XRefEntry& entry) {
  AppendBigEndian(entries_, static_cast<std::uint32_t>(entry.status), 1);
  AppendBigEndian(entries_, entry.offset, 4);
  AppendBigEndian(entries_, static_cast<std::uint32_t>(entry.generation), 2);
}

void XRefTableStreamer::WriteTrailer(const RefCPtr<Obj>& trailer) {
  const std::uint32_t number = doc_.NextObjectNumber();
  BeginSubsection(number, 1);
  // The stream is written where the section starts, so its entry's offset is position_ and its
  // generation is 0.
  WriteEntry({0, static_cast<std::uint32_t>(position_), XRefEntry::IN_USE});
  const RefCPtr<Obj> reference = doc_.AddStream(entries_);
  const RefCPtr<Obj> dict = reference->GetDict();
  dict->Set("Type", doc_.NewName("XRef"));
  const RefCPtr<Obj> index = doc_.NewArray();
  for (const std::uint32_t value : index_) index->Append(doc_.NewCount(value));
  dict->Set("Index", index);
  const RefCPtr<Obj> widths = doc_.NewArray();
  for (const std::int32_t width : {1, 4, 2}) widths->Append(doc_.NewInteger(width));
  dict->Set("W", widths);
  dict->Set("Size", doc_.NewCount(doc_.NextObjectNumber()));
  dict->MergeMissing(*trailer);
  writer_.BeginObject(reference->GetKey());
  reference->Deref()->Write(writer_);
  writer_.EndObject();
}

}  // namespace Cos
