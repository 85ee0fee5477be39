#pragma once

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../program.h"
#include "pagemill/src/server/framing.h"
#include "platform/src/pipe.h"
#include "protocol/src/bindings.h"
#include "protocol/src/os_string.h"

namespace pagemill::testing {

// A real pagemill serving a socket of its own, and the client end of it. A request that
// gets no answer in time, or a server that dies, ends the session; the caller starts a
// new one and goes on with the next file.
class PagemillSession {
 public:
  explicit PagemillSession(const std::filesystem::path& dir)
      : socket_(dir / ("pagemill-" + std::to_string(++sessions_) + ".sock")),
        program_(std::make_unique<Program>(std::vector<std::string>{"run-server", socket_.string()})) {
    if (!wait_for(socket_)) return;
    auto connected = platform::connect_pipe(socket_.string());
    if (!connected.ok()) return;
    stream_.emplace(std::move(connected).value());
    reader_.emplace(*stream_);
  }

  bool alive() const { return reader_.has_value(); }

  // Sends a request that has no reply ("/nbl/initialize_fonts"); false when the server has gone.
  bool send(const numbrell::RequestWrapper& request) {
    if (alive() && server::write_frame(*stream_, request.SerializeAsString()).ok()) return true;
    fail();
    return false;
  }

  // The reply, or none when the server did not answer within `limit` or has gone.
  std::optional<numbrell::ResponseWrapper> call(const numbrell::RequestWrapper& request,
                                                std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!send(request)) return std::nullopt;
    pollfd readable{stream_->fd(), POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(limit.count() * 1000)) != 1) return fail();
    auto body = server::read_frame(*reader_);
    numbrell::ResponseWrapper reply;
    if (!body.ok() || !reply.ParseFromString(body.value())) return fail();
    return reply;
  }

 private:
  std::nullopt_t fail() {
    reader_.reset();
    stream_.reset();
    return std::nullopt;
  }

  static inline int sessions_ = 0;
  std::filesystem::path socket_;
  std::unique_ptr<Program> program_;
  std::optional<platform::PipeStream> stream_;
  std::optional<server::BufferedPipeReader> reader_;
};

inline numbrell::RequestWrapper count_pages_request(const std::filesystem::path& file) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/countpages");
  request.set_id("count");
  *request.mutable_count_pages()->mutable_file_path() = *protocol::os_string_box_from_path(file);
  return request;
}

}  // namespace pagemill::testing
