#pragma once

#include <chrono>
#include <cstdint>

#include "deskmill/src/core/pool/server_leases.h"

namespace deskmill {

// When a run ends early (a cancel, no server left), the answers still in flight get a
// short while together to come, so that what their servers did is read and told rather
// than guessed; well within the second in which a cancel must end every wait.
class AnswersAtEnd {
 public:
  static constexpr std::chrono::milliseconds kGrace{750};

  explicit AnswersAtEnd(ServerLeases& leases) : leases_(leases), until_(Clock::now() + kGrace) {}

  // Whether the answer on `lease` has come or its connection ended, waiting for it no
  // longer than the grace that is left.
  bool Arrived(std::uint64_t lease);

 private:
  using Clock = std::chrono::steady_clock;

  ServerLeases& leases_;
  const Clock::time_point until_;
};

}  // namespace deskmill
