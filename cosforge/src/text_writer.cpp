/*
 * Writes PDF syntax to one output stream, tracking column and line state so that tokens wrap at
 * the width and each line begins with the current indent. Paired Begin and End calls grow and
 * shrink the indent, and BeginObject records each object's offset in this save's table. Finish
 * writes that table, a trailer merged from the document's, startxref and the end marker, then
 * hands the offsets back to the document for the next save.
 */
#include "cosforge/src/text_writer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/literal.h"
#include "cosforge/src/reader.h"
#include "support/src/number_text.h"

namespace Cos {
namespace {

// Entry lines are 20 bytes whatever the line break.
std::string EntryLineEnding(std::string_view line_break) {
  // A one-byte break gets a leading blank, so every ending is two bytes long, as CRLF is.
  if (line_break == "\r\n") return "\r\n";
  return line_break == "\n" ? " \n" : " \r";
}

// A lone CR may not follow the keyword "stream".
std::string StreamLineEnding(std::string_view line_break) {
  return line_break == "\r" ? "\r\n" : std::string(line_break);
}

// Sets a flag for the life of the guard, also when an exception passes.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TextWriter::TextWriter(std::ostream& out, std::string_view line_break, int width, int indent_step)
    : out_(out),
      line_break_(line_break),
      width_(width),
      indent_step_(indent_step),
      entry_line_ending_(EntryLineEnding(line_break)),
      stream_line_ending_(StreamLineEnding(line_break)) {
  if (!out_) throw BadStreamError();
}

void TextWriter::Raw(std::string_view bytes) { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

void TextWriter::CheckStream() const {
  if (!out_) throw StreamWriteError();
}

void TextWriter::WriteToken(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int indent = static_cast<int>(indent_.size());
  if (!line_started_) {
    Raw(indent_);
    Raw(text);
    column_ = indent + length;
    line_started_ = true;
  } else if (column_ + length < width_ || indent + length >= width_) {
    // It fits, or it would not fit on a fresh line either.
    Raw(text);
    column_ += length;
  } else {
    // With width 80 and a 4-blank indent, a 5-byte token at column 78 fails 78+5<80, but 4+5 fits,
    // so it moves to a new line at column 9.
    Raw(line_break_);
    Raw(indent_);
    Raw(text);
    column_ = indent + length;
  }
  CheckStream();
}

void TextWriter::Separator() {
  // Breaks the line instead of writing a blank that would reach the width; the next token then
  // starts with the indent.
  if (column_ + 1 < width_) {
    Raw(" ");
    ++column_;
  } else {
    LineBreak();
  }
}

void TextWriter::LineBreak() {
  Raw(line_break_);
  column_ = 0;
  line_started_ = false;
}

void TextWriter::GrowIndent() { indent_.append(static_cast<std::size_t>(indent_step_), ' '); }

void TextWriter::ShrinkIndent() {
  const auto step = static_cast<std::size_t>(indent_step_);
  // Shrinking past zero is ignored, so an extra End leaves the indent empty.
  if (indent_.size() >= step) indent_.resize(indent_.size() - step);
}

void TextWriter::PadTo10(std::uint32_t value) {
  const std::string digits = std::to_string(value);
  Raw(digits);
  if (digits.size() < 10) Raw(std::string(10 - digits.size(), ' '));
}

std::int64_t TextWriter::Tell() const {
  if (!out_) return -1;
  return static_cast<std::int64_t>(out_.tellp());
}

std::uint32_t TextWriter::TablePosition() const {
  const std::int64_t position = Tell();
  // Past this the table would point into the wrong place.
  if (position > std::numeric_limits<std::uint32_t>::max()) throw FileTooLargeError();
  return static_cast<std::uint32_t>(position);
}

void TextWriter::BeginXRef() {
  // Records the offset where "xref" begins; Finish writes it after startxref.
  xref_position_ = TablePosition();
  WriteToken("xref");
  LineBreak();
}

void TextWriter::BeginSubsection(std::uint32_t first, std::uint32_t count) {
  WriteToken(std::to_string(first) + " " + std::to_string(count));
  LineBreak();
}

void TextWriter::WriteEntry(const XRefEntry& entry) {
  WriteXRefEntry(out_, entry);
  Raw(entry_line_ending_);
  CheckStream();
}

void TextWriter::WriteTrailer(const RefCPtr<Obj>& trailer) {
  const FlagGuard in_trailer(in_trailer_);
  WriteToken("trailer");
  LineBreak();
  trailer->Write(*this);
  LineBreak();
}

void TextWriter::BeginObject(ObjKey key) {
  // The offset is taken before the header so that the entry points at the "obj" line itself.
  const std::uint32_t position = TablePosition();
  WriteToken(std::to_string(key.number) + " " + std::to_string(key.generation) + " obj");
  LineBreak();
  GrowIndent();
  current_table_.Set(key.number, static_cast<std::int32_t>(key.generation), position, XRefEntry::IN_USE);
}

void TextWriter::EndObject() {
  ShrinkIndent();
  LineBreak();
  WriteToken("endobj");
  LineBreak();
}

void TextWriter::WriteRef(ObjKey key) {
  WriteToken(std::to_string(key.number) + " " + std::to_string(key.generation) + " R");
}

void TextWriter::WriteNull() { WriteToken("null"); }
void TextWriter::WriteNumber(std::string_view text) { WriteToken(text); }
void TextWriter::WriteString(std::string_view text) { WriteToken(text); }
void TextWriter::WriteName(std::string_view text) { WriteToken(text); }

void TextWriter::BeginArray() {
  WriteToken("[");
  GrowIndent();
}

void TextWriter::WriteFirstElement(Obj& element) { element.Write(*this); }

void TextWriter::WriteNextElement(Obj& element) {
  Separator();
  element.Write(*this);
}

void TextWriter::EndArray() {
  WriteToken("]");
  ShrinkIndent();
}

void TextWriter::BeginDict() {
  WriteToken("<<");
  GrowIndent();
}

void TextWriter::EndDict() {
  WriteToken(">>");
  ShrinkIndent();
}

void TextWriter::WriteFirstEntry(std::string_view key_text, Obj& value) {
  // A direct null is dropped, but a reference to null stays, because the reference itself is
  // written.
  if (!value.IsIndirect() && value.IsNull()) return;
  WriteToken(key_text);
  Separator();
  WriteEntryValue(key_text, value);
}

void TextWriter::WriteNextEntry(std::string_view key_text, Obj& value) {
  if (!value.IsIndirect() && value.IsNull()) return;
  // Each later entry starts a fresh line and writes its key raw, without wrapping, then sets the
  // column and line state by hand.
  LineBreak();
  Raw(indent_);
  Raw(key_text);
  column_ = static_cast<int>(indent_.size() + key_text.size());
  line_started_ = true;
  CheckStream();
  Separator();
  WriteEntryValue(key_text, value);
}

void TextWriter::WriteEntryValue(std::string_view key_text, Obj& value) {
  // Inside the trailer, /Prev is padded to 10 columns from its numeric value, so the offset can be
  // patched in place.
  if (in_trailer_ && key_text == "/Prev")
    PadTo10(support::saturating_to_u32(value.GetDouble()));
  else
    value.Write(*this);
}

void TextWriter::WriteStream(Obj& dict, std::unique_ptr<Reader> reader) {
  dict.Write(*this);
  LineBreak();
  Raw("stream");
  Raw(stream_line_ending_);
  char block[8192];
  // Bytes are copied in 8 KiB blocks until the reader returns 0; they go out raw, so the column
  // state is untouched until the following line break.
  for (std::size_t got; (got = reader->Read(block, sizeof block)) > 0;) Raw(std::string_view(block, got));
  LineBreak();
  Raw("endstream");
}

void TextWriter::WriteStartXRef(std::uint32_t offset) {
  Raw("startxref");
  Raw(line_break_);
  PadTo10(offset);
  LineBreak();
}

void TextWriter::Finish(Doc& doc) {
  // Object 0 heads the free list with generation 65535 and offset 0.
  current_table_.Set(0, 65535, 0, XRefEntry::FREE);
  current_table_.Write(*this);

  const RefCPtr<Obj> trailer(new DictBase(doc));
  trailer->MergeAll(*doc.GetTrailer());
  // Prev is set only when an earlier section exists, chaining this table to it.
  if (doc.PreviousSectionOffset() != 0) trailer->Set("Prev", doc.NewCount(doc.PreviousSectionOffset()));
  trailer->Set("Size", doc.NewCount(doc.NextObjectNumber()));
  trailer->Set("Root", doc.GetRoot());
  WriteTrailer(trailer);

  WriteStartXRef(xref_position_);
  // This save's xref offset becomes the next save's Prev, and its entries join the document's
  // table before the save table is reset.
  doc.SetPreviousSectionOffset(xref_position_);
  doc.GetXRefTable().CopyKnown(current_table_);
  current_table_ = XRefTable();
  Raw("%%EOF");
}

}  // namespace Cos
