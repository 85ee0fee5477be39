// Feeds arbitrary bytes to the desktop program as a server's answers: the frame reader,
// the response decoding and the mapping of an Error to its exception. Whatever the
// bytes, a read ends in a response or one of the program's exceptions.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/server_error_map.h"
#include "deskmill/src/core/pool/server_frames.h"
#include "platform/src/pipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // More than a socket's buffer would block the write below.
  if (size > 64 * 1024) return 0;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  platform::PipeStream reader(ends[0]);
  {
    platform::PipeStream writer(ends[1]);
    if (!writer.write_all(std::span(data, size)).ok()) std::abort();
  }
  // Several answers may follow one another; the end of the data ends the reads.
  for (;;) {
    try {
      numbrell::ResponseWrapper response;
      if (!response.ParseFromString(deskmill::ReadFrame(reader, nullptr))) return 0;
      deskmill::MapServerError(response);
    } catch (const deskmill::IoException&) {
      return 0;
    } catch (const deskmill::DesktopException&) {
      // A server's Error, mapped: the next answer follows.
    }
  }
}
