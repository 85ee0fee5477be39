#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "pagemill/tests/program.h"
#include "test_support/scratch.h"
#include "platform/src/pipe.h"

namespace pagemill::testing {

inline void send_bytes(platform::PipeStream& stream, const std::string& bytes) {
  ASSERT_TRUE(stream.write_all(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok());
}

// A server started by hand on a socket path in a folder of the test's own.
class RunningServer {
 public:
  explicit RunningServer(rlim_t address_space_limit = 0)
      : socket_(dir_.path() / "pipe"), program_({"run-server", socket_.string()}, address_space_limit) {}

  platform::PipeStream connect() {
    EXPECT_TRUE(wait_for(socket_));
    support::IoResult<platform::PipeStream> stream = platform::connect_pipe(socket_.string());
    EXPECT_TRUE(stream.ok()) << (stream.ok() ? "" : stream.error().message);
    return stream.ok() ? std::move(stream).value() : platform::PipeStream(-1);
  }
  Program& program() { return program_; }
  const std::filesystem::path& socket() const { return socket_; }

 private:
  // Declared first so that it is removed last: the server, ended before it, unlinks its
  // socket as it goes, which must not race the folder's removal.
  test_support::ScratchFolder dir_;
  std::filesystem::path socket_;
  Program program_;
};

}  // namespace pagemill::testing
