/*
 * Declares the interface that objects write themselves through. Each object's Write calls the one
 * operation for its kind: Null::Write calls WriteNull, and Number, String and Name pass their kept
 * token text. Arrays and dictionaries are sent as a Begin call, then separate calls for the first
 * element or entry and for each later one, then an End call.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "cosforge/src/obj_key.h"
#include "cosforge/src/refcptr.h"
#include "cosforge/src/xref_entry.h"

namespace Cos {

class Obj;
class Reader;

// Receives a cross-reference section: a text table or a cross-reference stream.
class XRefTableWriter {
 public:
  virtual void BeginXRef() = 0;
  virtual void BeginSubsection(std::uint32_t first, std::uint32_t count) = 0;
  virtual void WriteEntry(const XRefEntry& entry) = 0;
  virtual void WriteTrailer(const RefCPtr<Obj>& trailer) = 0;

 protected:
  // A protected non-virtual destructor means a writer can't be deleted through this interface; its
  // owner deletes the concrete type.
  ~XRefTableWriter() = default;
};

// What an object calls to write itself; each object kind has its own operation.
class DocWriter : public XRefTableWriter {
 public:
  virtual void BeginObject(ObjKey key) = 0;
  virtual void EndObject() = 0;
  virtual void WriteRef(ObjKey key) = 0;
  virtual void WriteNull() = 0;
  virtual void WriteNumber(std::string_view text) = 0;
  virtual void WriteString(std::string_view text) = 0;
  virtual void WriteName(std::string_view text) = 0;
  virtual void BeginArray() = 0;
  virtual void WriteFirstElement(Obj& element) = 0;
  virtual void WriteNextElement(Obj& element) = 0;
  virtual void EndArray() = 0;
  virtual void BeginDict() = 0;
  virtual void EndDict() = 0;
  virtual void WriteFirstEntry(std::string_view key_text, Obj& value) = 0;
  virtual void WriteNextEntry(std::string_view key_text, Obj& value) = 0;
  // The writer takes ownership of the reader that supplies the stream's bytes.
  virtual void WriteStream(Obj& dict, std::unique_ptr<Reader> reader) = 0;

 protected:
  ~DocWriter() = default;
};

}  // namespace Cos
