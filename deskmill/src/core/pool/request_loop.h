#pragma once

// The one scheduling loop of every run over the servers (the stamp run, the undo run and
// the page counter): it gives a waiting request to an idle server whenever it can, and
// otherwise waits on the answers in flight, an idle server and the cancel event
// together, so that no wait outlasts a cancel and none polls.

#include <cstdint>
#include <vector>

#include "deskmill/src/core/pool/server_leases.h"

namespace deskmill {

class ProgressReporter;

// What a run tells the loop about its requests.
class RequestQueue {
 public:
  virtual ~RequestQueue() = default;
  // Whether a request waits that may be sent now.
  virtual bool HasRequestToSend() = 0;
  // Sends the next request on `lease`, which it takes over.
  virtual void SendNext(std::uint64_t lease) = 0;
  // The leases whose answers the run takes next, the one to take first when several
  // are ready first; empty when nothing is in flight.
  virtual std::vector<std::uint64_t> AwaitedAnswers() = 0;
  // Takes the answer on `lease`, which has something to read.
  virtual void TakeAnswer(std::uint64_t lease) = 0;
  // Takes the next outcome when it needs no wait (a request that could not be sent,
  // reported in its turn); false when there is none.
  virtual bool TakeSettled() { return false; }
};

// Runs until nothing waits to be sent and nothing is in flight. Throws
// UserCanceledException once the reporter's cancel is set, also while it waits, and
// NoServerLeftException when requests wait but no server is left and none can be
// started, or none became ready for a long while (which the reporter is told of while
// it lasts); what the queue's calls throw passes through.
void RunRequestLoop(ServerLeases& leases, ProgressReporter& reporter, RequestQueue& queue);

}  // namespace deskmill
