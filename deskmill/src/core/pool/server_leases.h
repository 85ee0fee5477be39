#pragma once

// What a run needs of the server pool: servers lent one document at a time under a
// lease number, given back when their answer is complete and trusted, replaced when
// they may hold state that must not be reused.

#include <cstdint>
#include <span>

#include "protocol/src/numbrell.pb.h"
#include "platform/src/event.h"

namespace deskmill {

class ServerLeases {
 public:
  virtual ~ServerLeases() = default;
  // 0 when no server is idle; never waits.
  virtual std::uint64_t acquire() = 0;
  // With retry, a failed write is survived once on a replacement server. Both calls
  // throw UserCanceledException as soon as `cancel` (when given) is set, also while the
  // server does not answer; the lease must then be restarted, never released.
  virtual void send(const numbrell::RequestWrapper& request, std::uint64_t lease, bool retry,
                    const platform::Event* cancel) = 0;
  // Throws the exception for an Error answer, IoException for a failed connection. An
  // Error answer is in `response` also when its exception is thrown, notes and all.
  virtual void receive(numbrell::ResponseWrapper& response, std::uint64_t lease, const platform::Event* cancel) = 0;
  // The one wait of every run: until the server of one of `leases` has an answer to
  // read, or its connection has ended, and gives that lease (the first in the list when
  // several are ready); with `want_server`, also until a server is idle, and gives 0;
  // and until `timeout_ms` (negative: none) passes, and gives 0. Throws
  // UserCanceledException as soon as `cancel` (when given) is set, and IoException when
  // it would wait for a server with no lease to wait for while no server is left and
  // none can be started.
  virtual std::uint64_t awaitAnswer(std::span<const std::uint64_t> leases, bool want_server,
                                    const platform::Event* cancel, int timeout_ms = -1) = 0;
  // Unknown leases and 0 are ignored by both.
  virtual void release(std::uint64_t lease) = 0;
  virtual void restart(std::uint64_t lease) = 0;
};

}  // namespace deskmill
