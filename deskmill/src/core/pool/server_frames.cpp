/*
 * Moves length-prefixed protobuf messages over a non-blocking pipe stream. FrameBytes puts header
 * and body in one string. WriteFrame and ReadExact loop over non-blocking calls and, when the
 * stream would block, wait in AwaitReady, which turns the wait's outcome into a return, a cancel
 * or a timeout. ReadFrame reads the 4-byte header, checks the length against the limit, then reads
 * the body in bounded chunks.
 */
#include "deskmill/src/core/pool/server_frames.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "deskmill/src/core/app/exceptions.h"
#include "support/src/frame_header.h"

namespace deskmill {
namespace {

// Reads arrive in pieces of at most this size, so the buffer grows with what the
// server really sends, never with what its length claims.
constexpr std::size_t kReadChunk = 64 * 1024;

// The OS errno becomes the exception's unsigned code, and the message is kept as given.
[[noreturn]] void ThrowIo(const support::IoError& error) {
  throw IoException(static_cast<std::uint32_t>(error.os_errno), error.message);
}

void AwaitReady(platform::PipeStream& stream, short events, const platform::Event* cancel, int timeout_ms) {
  const support::IoResult<platform::WaitResult> waited =
      platform::wait_ready(stream.fd(), events, cancel, timeout_ms);
  if (!waited.ok()) ThrowIo(waited.error());
  // Woken means the cancel event fired during the wait, so it is raised as the user's cancel, not
  // as an I/O failure.
  switch (waited.value()) {
    case platform::WaitResult::Ready:
      return;
    case platform::WaitResult::Woken:
      throw UserCanceledException();
    case platform::WaitResult::TimedOut:
      throw IoException::fromErrno(ETIMEDOUT);
  }
}

// Fills `out` completely; the end of the data first is a broken pipe.
void ReadExact(platform::PipeStream& stream, std::span<std::uint8_t> out, const platform::Event* cancel) {
  while (!out.empty()) {
    // An empty optional means the read would block; a present zero means the peer closed the
    // stream.
    const support::IoResult<std::optional<std::size_t>> got = stream.read_nowait(out);
    if (!got.ok()) ThrowIo(got.error());
    if (!got.value()) {
      // Reads wait with no timeout: only data, an error or the cancel event ends the wait.
      AwaitReady(stream, POLLIN, cancel, -1);
      continue;
    }
    if (*got.value() == 0) throw IoException::fromErrno(EPIPE);
    out = out.subspan(*got.value());
  }
}

}  // namespace

std::string FrameBytes(const google::protobuf::MessageLite& message) {
  const std::size_t size = message.ByteSizeLong();
  // The header holds a 32-bit length, so a larger message cannot be framed at all.
  if (size > std::numeric_limits<std::uint32_t>::max())
    throw IoException(EMSGSIZE, fmt::format("A request of {} bytes cannot be framed.", size));
  const std::array<std::uint8_t, 4> header = support::frame_header(static_cast<std::uint32_t>(size));
  std::string frame(header.size() + size, '\0');
  std::memcpy(frame.data(), header.data(), header.size());
  // The body is serialized straight into the string after the header, so the message is not copied
  // a second time.
  if (!message.SerializeToArray(frame.data() + header.size(), static_cast<int>(size)))
    throw IoException(EINVAL, "A request could not be serialized.");
  return frame;
}

void WriteFrame(platform::PipeStream& stream, const std::string& frame, const platform::Event* cancel,
                int timeout_ms) {
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
  while (!rest.empty()) {
    // Cancel is checked before every write attempt as well as during waits, so a write that keeps
    // making small progress still stops.
    if (cancel != nullptr && cancel->is_set()) throw UserCanceledException();
    const support::IoResult<std::optional<std::size_t>> sent = stream.write_nowait(rest);
    if (!sent.ok()) ThrowIo(sent.error());
    // A write that would block or moved no bytes waits for POLLOUT with the caller's timeout, so a
    // pipe that stays full ends in ETIMEDOUT.
    if (!sent.value() || *sent.value() == 0) {
      AwaitReady(stream, POLLOUT, cancel, timeout_ms);
      continue;
    }
    rest = rest.subspan(*sent.value());
  }
}

std::string ReadFrame(platform::PipeStream& stream, const platform::Event* cancel) {
  std::array<std::uint8_t, 4> header{};
  ReadExact(stream, header, cancel);
  const std::uint32_t length = support::frame_length(header);
  // The length is checked before any buffer is sized, so a bad header cannot make the program
  // reserve a huge body.
  if (length > support::kMaxFrameLength)
    throw IoException(EPROTO, fmt::format("The server announced an answer of {} bytes, more than the "
                                          "limit of {} bytes.",
                                          length, support::kMaxFrameLength));
  std::string body;
  while (body.size() < length) {
    const std::size_t start = body.size();
    // Example: for a length of 150000 with 64 KiB chunks, the body grows to 65536, then 131072,
    // then 150000, each part read before the next growth, so memory follows the bytes that arrive.
    body.resize(start + std::min<std::size_t>(kReadChunk, length - start));
    ReadExact(stream, std::span(reinterpret_cast<std::uint8_t*>(body.data()) + start, body.size() - start),
              cancel);
  }
  return body;
}

}  // namespace deskmill
