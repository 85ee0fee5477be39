#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cosforge/src/doc_writer.h"
#include "cosforge/src/xreftable.h"

namespace Cos {

class Doc;

// Writes PDF syntax to a stream: tokens wrapped at a line width, nested arrays and
// dictionaries indented, cross-reference entries of 20 bytes and startxref and Prev values in 10 columns so that they could
// be patched in place. One writer serves one save of a document.
class TextWriter final : public DocWriter {
 public:
  // BadStreamError when the stream is already bad or failed.
  TextWriter(std::ostream& out, std::string_view line_break, int width, int indent_step);

  void BeginXRef() override;
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override;
  void WriteEntry(const XRefEntry& entry) override;
  void WriteTrailer(const RefCPtr<Obj>& trailer) override;

  // Records the entry of the object in this save's table.
  void BeginObject(ObjKey key) override;
  void EndObject() override;
  void WriteRef(ObjKey key) override;
  void WriteNull() override;
  void WriteNumber(std::string_view text) override;
  void WriteString(std::string_view text) override;
  void WriteName(std::string_view text) override;
  void BeginArray() override;
  void WriteFirstElement(Obj& element) override;
  void WriteNextElement(Obj& element) override;
  void EndArray() override;
  void BeginDict() override;
  void EndDict() override;
  // An entry whose value is a direct null is left out; every entry after the first
  // starts a line of its own.
  void WriteFirstEntry(std::string_view key_text, Obj& value) override;
  void WriteNextEntry(std::string_view key_text, Obj& value) override;
  void WriteStream(Obj& dict, std::unique_ptr<Reader> reader) override;

  // "startxref", then the offset left-aligned in 10 columns.
  void WriteStartXRef(std::uint32_t offset);
  void WriteTokenText(std::string_view text) { WriteToken(text); }

  // The output position; -1 once the stream is bad or failed.
  std::int64_t Tell() const;

  // Ends a save: the cross-reference table of what this save wrote, the trailer,
  // startxref and "%%EOF".
  void Finish(Doc& doc);

 private:
  void WriteToken(std::string_view text);
  void Separator();
  void LineBreak();
  void Raw(std::string_view bytes);
  void CheckStream() const;
  void GrowIndent();
  void ShrinkIndent();
  void WriteEntryValue(std::string_view key_text, Obj& value);
  // `value` in decimal followed by blanks up to 10 columns; the line state stays.
  void PadTo10(std::uint32_t value);
  // The output position as a cross-reference table records it; FileTooLargeError
  // beyond the 32-bit range that the table holds.
  std::uint32_t TablePosition() const;

  std::ostream& out_;
  std::string line_break_;
  int width_;
  int indent_step_;
  bool line_started_ = false;
  std::string indent_;
  int column_ = 0;
  std::string entry_line_ending_;
  std::string stream_line_ending_;
  bool in_trailer_ = false;

  // The entries of the objects this save wrote.
  XRefTable current_table_;
  std::uint32_t xref_position_ = 0;
};

}  // namespace Cos
