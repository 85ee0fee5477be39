#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/cos/background_deflater.h"
#include "pdfkiln/src/cos/objectcache.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/readwriteseek.h"
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/cos/updatewriter.h"
#include "pdfkiln/src/cos/xreftable.h"

namespace pdfkiln::cos {

// An opened PDF file: its cross-reference sections, its trailer, the objects read so far
// and, kept apart, the objects changed since. Objects are read from the file on first
// use; changes never touch the file until an update is written. Every offset of the
// file's cross-reference data counts from the "%PDF-" header.
//
// A document is used by one thread at a time. No operation may be started from inside
// another one on the same document, except where a resolver call is documented.
class DocumentReader;

// The offset that the last "startxref" in front of `end` names, read as opening a file
// of just those bytes reads it; `name` names the file in the log line. No "startxref",
// or no digits-only number after it, fails with invalid data. Undo checks with it that
// the bytes in front of a save's marker are the document that save appended to.
Result<std::uint64_t> last_startxref_offset(ReadWriteSeek& source, std::uint64_t end, std::string_view name);

class Document final : public Resolver {
 public:
  // Opens the file for reading and writing, or for reading only when that fails.
  static Result<Document> open(const std::filesystem::path& path);
  // Reads the header, the last "startxref" and the whole chain of sections; no object of
  // the body is read. The path names the document in messages.
  static Result<Document> from_source(std::unique_ptr<ReadWriteSeek> source, std::filesystem::path path);
  static Result<Document> from_bytes(std::vector<std::uint8_t> bytes, std::filesystem::path path = {});

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document() override;

  // A copy of the object; Null for a missing or free object. Follows no reference.
  Result<Object> get_object(IndirectId id) override;

  // True when the trailer has /Encrypt, whatever its value. Nothing is ever decrypted.
  bool is_encrypted() const;

  const std::filesystem::path& path() const { return path_; }
  void set_path(std::filesystem::path path) { path_ = std::move(path); }

  const Dictionary& trailer() const { return trailer_; }
  // Replaces the trailer; trailer_changed becomes true when it differs, and stays true.
  void set_trailer(Dictionary trailer);
  bool trailer_changed() const { return trailer_changed_; }
  // For the update writer, which edits /ID, /Prev, /Size and /XRefStm in place without
  // that counting as a change of the trailer.
  Dictionary& trailer_for_update() { return trailer_; }

  // The object becomes the id's changed object unless the store holds an equal one.
  void store_changed_object(Object object, IndirectId id);
  // As store_changed_object, but an object changed before keeps its first change (the
  // second is dropped with a debug line).
  void store_changed_object_keep_first(Object object, IndirectId id);
  bool has_changes() const;

  // Hands out the next object number; numbers are never handed out twice.
  std::uint64_t new_object_number();
  // The counter itself, for the update writer (which may give back its last number).
  std::uint64_t& next_object_number() { return next_object_number_; }

  // Moves the data of every changed stream from the file into memory, so that no
  // changed stream points into a file that is about to be written, after finishing the
  // streams of store_flate_stream. The first failure is returned; every object stays
  // stored either way.
  Result<void> load_changed_streams_into_memory();

  ObjectStore& store() { return store_; }
  const ObjectStore& store() const { return store_; }
  ReadWriteSeekBox& file_box() { return file_; }
  const XrefSections& sections() const { return sections_; }
  // True when any section is a classic table: updates are then written in that form.
  bool has_classic_table() const;

  // Stores `data` under the id as a new stream compressed with FlateDecode. The data is
  // compressed on another thread while the caller goes on (where another processor is
  // at hand); until then the stream is stored with its data as it is, which every
  // reader takes for the same content. Where zlib fails, the stream stays so.
  void store_flate_stream(IndirectId id, std::span<const std::uint8_t> data);
  // Stores the compressed form of every stream of store_flate_stream, waiting for those
  // under way. Whatever compares or writes the changed objects calls it first: they must
  // be seen as they will be saved.
  void finish_flate_streams();

  std::uint64_t header_offset() const { return header_offset_; }
  PdfVersion version() const { return version_; }
  // The "startxref" value of the newest section (0 without cross-reference data).
  std::uint64_t last_xref_offset() const { return last_xref_offset_; }
  void set_last_xref_offset(std::uint64_t offset) { last_xref_offset_ = offset; }

 private:
  friend class DocumentReader;
  Document(std::filesystem::path path, std::unique_ptr<ReadWriteSeek> source);

  // Stores a stream of store_flate_stream as compressed, unless it was replaced meanwhile.
  void store_compressed(IndirectId id, std::span<const std::uint8_t> input, IoResult<Bytes> output);
  BackgroundDeflater::Take compressed_stream_storer();

  std::filesystem::path path_;
  XrefSections sections_;
  std::uint64_t header_offset_ = 0;
  PdfVersion version_;
  ObjectStore store_;
  ReadWriteSeekBox file_;
  std::uint64_t last_xref_offset_ = 0;
  Dictionary trailer_;
  std::uint64_t next_object_number_ = 1;
  bool trailer_changed_ = false;
  std::unique_ptr<BackgroundDeflater> flate_streams_;  // made at the first such stream
  // Object streams whose loading is under way: one that is needed again to load itself
  // (its /Length or /Filter inside itself) is refused instead of recursing.
  std::set<std::uint64_t> object_streams_loading_;
};

// Turns a Stream with a File source into one with its data in memory; any other object
// is left alone. On failure the stream keeps its File source.
Result<void> load_stream_into_memory(Document& document, Object& object);

}  // namespace pdfkiln::cos
