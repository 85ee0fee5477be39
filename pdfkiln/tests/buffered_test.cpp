/*
 * Tests BufferedStream against ScriptedFile, an in-memory file whose replies to each write are set
 * in advance: take all, take at most some bytes, fail, be interrupted or take nothing. The stream
 * owns the file through a shared_ptr, while each test keeps a reference to read back its contents,
 * write sizes and flush count. The cases cover when bytes are pushed, retries, what stays buffered
 * after a failure, the errors for writes that take nothing, and what into_file and destruction do
 * with buffered bytes.
 */
#include "pdfkiln/src/io/buffered.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace pdfkiln {
namespace {

using support::IoError;
using support::IoResult;

// A file that records each write and can be told to fail or to take only part.
struct ScriptedFile {
  struct Reply {
    enum { Take, Fail, Interrupt, Zero } what = Take;
    std::size_t at_most = SIZE_MAX;
  };
  std::string contents;
  std::vector<std::size_t> write_sizes;
  std::vector<Reply> replies;  // consumed front first; empty means take everything
  int flushes = 0;

  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) {
    write_sizes.push_back(bytes.size());
    // A default Reply takes the whole span, which is what an empty reply list gives.
    Reply reply;
    if (!replies.empty()) {
      reply = replies.front();
      replies.erase(replies.begin());
    }
    switch (reply.what) {
      case Reply::Fail:
        return IoError::from_errno(ENOSPC);
      case Reply::Interrupt:
        return IoError::from_errno(EINTR);
      case Reply::Zero:
        return std::size_t{0};
      case Reply::Take:
        break;
    }
    // at_most caps a Take reply: {Take, 2} on a 6-byte write appends 2 and returns 2, leaving the
    // stream to write the other 4.
    const std::size_t n = std::min(bytes.size(), reply.at_most);
    contents.append(reinterpret_cast<const char*>(bytes.data()), n);
    return n;
  }
  IoResult<void> flush() {
    ++flushes;
    return {};
  }
  IoResult<std::uint64_t> position() { return contents.size(); }
};

using Buffered = BufferedStream<std::shared_ptr<ScriptedFile>>;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(BufferedStream, SmallWritesStayBufferedUntilTheyWouldOverflow) {
  auto owned = std::make_shared<ScriptedFile>();
  ScriptedFile& file = *owned;
  Buffered stream(std::move(owned), 8);
  ASSERT_EQ(stream.write(bytes_of("abcde")).value(), 5u);
  EXPECT_TRUE(file.write_sizes.empty());
  ASSERT_EQ(stream.write(bytes_of("fgh")).value(), 3u);  // exactly full: still buffered
  EXPECT_TRUE(file.write_sizes.empty());
  ASSERT_EQ(stream.write(bytes_of("i")).value(), 1u);  // would overflow: push first
  EXPECT_EQ(file.contents, "abcdefgh");
  // "abcdefgh" went out as one write of 8, so only "i" is left in the buffer.
  EXPECT_EQ(stream.buffered(), 1u);
}

TEST(BufferedStream, AWriteOfAtLeastTheCapacityGoesStraightToTheFile) {
  auto owned = std::make_shared<ScriptedFile>();
  ScriptedFile& file = *owned;
  Buffered stream(std::move(owned), 4);
  ASSERT_TRUE(stream.write_all(bytes_of("ab")).ok());
  ASSERT_TRUE(stream.write_all(bytes_of("cdefgh")).ok());
  // "ab" is pushed as its own write of 2 before the 6 bytes go out unbuffered, so the order of
  // bytes holds.
  EXPECT_EQ(file.write_sizes, (std::vector<std::size_t>{2, 6}));
  EXPECT_EQ(file.contents, "abcdefgh");
}

TEST(BufferedStream, PositionPushesTheBufferFirst) {
  auto owned = std::make_shared<ScriptedFile>();
  Buffered stream(std::move(owned), 64);
  ASSERT_TRUE(stream.write_all(bytes_of("hello")).ok());
  // The file's position is its byte count, so 5 shows the buffer was pushed before asking.
  EXPECT_EQ(stream.position().value(), 5u);
}

TEST(BufferedStream, FlushBufferRetriesInterruptsAndPartialWrites) {
  auto owned = std::make_shared<ScriptedFile>();
  ScriptedFile& file = *owned;
  // Replies for pushing "abcdef": 2 taken, then EINTR, then 1; the list is then empty, so the last
  // 3 go in a fourth write.
  file.replies = {{ScriptedFile::Reply::Take, 2}, {ScriptedFile::Reply::Interrupt}, {ScriptedFile::Reply::Take, 1}};
  Buffered stream(std::move(owned), 64);
  ASSERT_TRUE(stream.write_all(bytes_of("abcdef")).ok());
  ASSERT_TRUE(stream.flush().ok());
  EXPECT_EQ(file.contents, "abcdef");
  EXPECT_EQ(file.flushes, 1);
  EXPECT_EQ(stream.buffered(), 0u);
}

TEST(BufferedStream, FailedFlushKeepsOnlyTheBytesThatDidNotReachTheFile) {
  auto owned = std::make_shared<ScriptedFile>();
  ScriptedFile& file = *owned;
  file.replies = {{ScriptedFile::Reply::Take, 2}, {ScriptedFile::Reply::Fail}};
  Buffered stream(std::move(owned), 64);
  ASSERT_TRUE(stream.write_all(bytes_of("abcdef")).ok());
  const auto failed = stream.flush_buffer();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().os_errno, ENOSPC);
  // "ab" reached the file and "cdef" stays for a retry, which succeeds once the replies run out.
  EXPECT_EQ(stream.buffered(), 4u);
  ASSERT_TRUE(stream.flush_buffer().ok());
  EXPECT_EQ(file.contents, "abcdef");
}

TEST(BufferedStream, AFileThatTakesNothingEndsWithWriteZeroErrors) {
  auto owned = std::make_shared<ScriptedFile>();
  ScriptedFile& file = *owned;
  file.replies = {{ScriptedFile::Reply::Zero}, {ScriptedFile::Reply::Zero}};
  Buffered stream(std::move(owned), 2);
  ASSERT_TRUE(stream.write_all(bytes_of("a")).ok());
  // The first Zero reply makes the push of "a" take nothing, which is an error rather than a
  // retry.
  EXPECT_EQ(stream.flush_buffer().error().message, "failed to write the buffered data");
  // Buffer of one byte; a large write goes straight to the file and takes 0.
  EXPECT_EQ(stream.write_all(bytes_of("xyz")).error().message, "failed to write the buffered data");
  // Both Zero replies are used up, so the "a" still buffered now goes through.
  ASSERT_TRUE(stream.flush_buffer().ok());
  // With the buffer empty, "xyz" goes straight to the file, so taking nothing there gets the
  // whole-buffer message instead.
  file.replies = {{ScriptedFile::Reply::Zero}};
  EXPECT_EQ(stream.write_all(bytes_of("xyz")).error().message, "failed to write whole buffer");
}

TEST(BufferedStream, IntoFileDropsBufferedBytesAndDiscardingFlushes) {
  const auto dropped = std::make_shared<ScriptedFile>();
  {
    Buffered stream(dropped, 64);
    ASSERT_TRUE(stream.write_all(bytes_of("lost")).ok());
    // into_file hands back the same file without pushing the 4 buffered bytes.
    EXPECT_EQ(std::move(stream).into_file(), dropped);
  }
  EXPECT_EQ(dropped->contents, "");

  const auto pushed = std::make_shared<ScriptedFile>();
  {
    Buffered stream(pushed, 64);
    ASSERT_TRUE(stream.write_all(bytes_of("kept")).ok());
  }
  EXPECT_EQ(pushed->contents, "kept");
}

}  // namespace
}  // namespace pdfkiln
