#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cosforge/src/doc_writer.h"

namespace Cos {

class Doc;
class TextWriter;

// Writes a cross-reference section as a cross-reference stream: entries of 7 bytes
// (type, offset in 4 bytes, generation in 2), the trailer's entries in the stream's
// dictionary. The stream becomes the document's next indirect object.
class XRefTableStreamer final : public XRefTableWriter {
 public:
  XRefTableStreamer(TextWriter& writer, Doc& doc) : writer_(writer), doc_(doc) {}

  void BeginXRef() override;
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override;
  void WriteEntry(const XRefEntry& entry) override;
  void WriteTrailer(const RefCPtr<Obj>& trailer) override;

 private:
  TextWriter& writer_;
  Doc& doc_;
  std::string entries_;
  std::vector<std::uint32_t> index_;
  std::int64_t position_ = 0;
};

}  // namespace Cos
