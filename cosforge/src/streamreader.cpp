/*
 * Reads a byte window of a shared file stream. The factory checks the window and makes a reader
 * over it, and each Read seeks to its own position, reads, then restores the file's position and
 * state.
 */
#include "cosforge/src/streamreader.h"

#include <algorithm>

#include "cosforge/src/cos_assert.h"
#include "cosforge/src/errors.h"

namespace Cos {

std::unique_ptr<Reader> StreamReaderFactory::CreateReader() const {
  COS_ASSERT_TEXT(stream_ != nullptr, "pstream");
  const std::uint64_t end = offset_ + length_;
  COS_ASSERT_TEXT(end >= offset_, "m_nOffsetEnd >= m_nOffset");
  return std::make_unique<StreamReader>(*stream_, offset_, end);
}

std::unique_ptr<ReaderFactory> StreamReaderFactory::CopyFileWindow() const {
  return std::make_unique<StreamReaderFactory>(*this);
}

std::size_t StreamReader::Read(char* buffer, std::size_t count) {
  if (position_ >= end_) return 0;
  const std::uint64_t wanted = std::min<std::uint64_t>(count, end_ - position_);
  const std::streampos remembered = stream_ ? stream_.tellg() : std::streampos(-1);
  stream_.seekg(static_cast<std::streamoff>(position_));
  stream_.read(buffer, static_cast<std::streamsize>(wanted));
  const std::streamsize got = stream_.gcount();
  // A short read at the end of the file sets eof and fail; only bad is an error.
  const bool broken = stream_.bad();
  // Keeping only badbit drops the eof and fail flags of a short read, so the restoring seek works;
  // the position advances only by the bytes actually got.
  stream_.clear(stream_.rdstate() & std::ios::badbit);
  stream_.seekg(remembered);
  if (broken) throw StreamReaderError();
  position_ += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

}  // namespace Cos
