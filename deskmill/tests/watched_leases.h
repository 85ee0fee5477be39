#pragma once

#include <functional>
#include <map>
#include <string>

#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill::testing {

// The pool as the run uses it, with a look at every request the run sends and every
// answer it reads.
class WatchedLeases : public ServerLeases {
 public:
  explicit WatchedLeases(ServerPool& pool) : pool_(pool) {}
  std::uint64_t acquire() override { return pool_.acquire(); }
  void send(const numbrell::RequestWrapper& request, std::uint64_t lease, bool retry,
            const platform::Event* cancel) override {
    sent_[lease] = request.uri() + " " + PathOf(request);
    // A save names no document: it saves the one stamped last on its server.
    if (request.has_stamp()) stamped_[lease] = PathOf(request);
    if (on_send) on_send(request.uri(), stamped_[lease]);
    pool_.send(request, lease, retry, cancel);
  }
  void receive(numbrell::ResponseWrapper& response, std::uint64_t lease, const platform::Event* cancel) override {
    pool_.receive(response, lease, cancel);
    if (on_answer) on_answer(sent_[lease]);
  }
  std::uint64_t awaitAnswer(std::span<const std::uint64_t> leases, bool want_server, const platform::Event* cancel,
                            int timeout_ms) override {
    return pool_.awaitAnswer(leases, want_server, cancel, timeout_ms);
  }
  void release(std::uint64_t lease) override { pool_.release(lease); }
  void restart(std::uint64_t lease) override {
    ++restarts;
    pool_.restart(lease);
  }

  std::function<void(const std::string&)> on_answer;
  // The uri and the document of each request, before it is written.
  std::function<void(const std::string& uri, const std::string& document)> on_send;
  int restarts = 0;

 private:
  static std::string PathOf(const numbrell::RequestWrapper& request) {
    if (request.has_stamp()) return WideToUtf8(WideFromOsString(request.stamp().file_path()));
    if (request.has_undo()) return WideToUtf8(WideFromOsString(request.undo().file_path()));
    return "";
  }
  PoolLeases pool_;
  std::map<std::uint64_t, std::string> sent_;
  std::map<std::uint64_t, std::string> stamped_;
};

}  // namespace deskmill::testing
