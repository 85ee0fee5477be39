#pragma once

// The desktop program's one client of its pagemill servers: five server processes,
// each connected through a private socket of its own, lent to worker threads one at a
// time under a lease id.
//
// Calling order for a worker: acquire (awaitAnswer waits for an idle server), send,
// receive, then release when the answer is complete and trusted, or restart when the
// server may hold state that must not be reused or the connection failed (a cancelled
// receive included).
// Every wait goes through awaitAnswer, which watches the servers' connections, the
// pool's idle queue and the caller's cancel event together.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "deskmill/src/core/app/exceptions.h"
#include "protocol/src/numbrell.pb.h"
#include "platform/src/event.h"
#include "platform/src/pipe.h"
#include "platform/src/process.h"

namespace deskmill {

// 0 means "none"; real leases count up from 1 and are never reused within a process.
using LeaseId = std::uint64_t;

class ServerPool {
 public:
  static constexpr std::size_t kServerCount = 5;

  // Finds the server program and starts `server_count` servers; their connections are
  // completed by the pool's own connector thread, so no event loop is needed. Throws
  // WhatException when pagemill or ImageMagick cannot be found,
  // hxl::CreatePipeFailedException and hxl::CreateProcessFailedException.
  explicit ServerPool(std::size_t server_count = kServerCount);
  // Closes every connection and ends every server: SIGTERM to one that has not ended
  // after a grace period, SIGKILL after a second. Nothing is left running or unreaped.
  ~ServerPool();
  ServerPool(const ServerPool&) = delete;
  ServerPool& operator=(const ServerPool&) = delete;

  // The front idle connection under a new lease; 0 at once when none is idle.
  LeaseId acquire();

  // Writes the request as one frame. With retry, a failed write is survived once: the
  // server is replaced and the request goes to the next idle connection, under the
  // same lease. IoException "No such pipe: " and the id (code 0) for a lease not held.
  void send(const numbrell::RequestWrapper& request, LeaseId lease, bool retry,
            const platform::Event* cancel = nullptr);
  // Reads one frame into `response` and throws the server's Error as its exception.
  // A frame that does not parse, or is longer than the frame limit, is an IoException.
  void receive(numbrell::ResponseWrapper& response, LeaseId lease, const platform::Event* cancel = nullptr);
  // Waits until one of the leased servers has an answer to read or its connection has
  // ended, and gives that lease: the first in the list when several are ready. With
  // `want_server` it also ends, giving 0, when a connection is idle; after `timeout_ms`
  // (negative: none) it gives 0. Throws IoException as send does for a lease not held,
  // and, with `want_server` and no lease to wait for, when no server is left and none
  // can be started; UserCanceledException as soon as `cancel` is set.
  LeaseId awaitAnswer(std::span<const LeaseId> leases, bool want_server, const platform::Event* cancel,
                      int timeout_ms = -1);

  // Returns the connection to the back of the idle queue. An unknown lease is ignored.
  void release(LeaseId lease);
  // Closes the connection, ends its server and starts a replacement; the replacement's
  // start failures reach the caller. An unknown lease is ignored.
  void restart(LeaseId lease);

 private:
  using Clock = std::chrono::steady_clock;

  // One started server: its socket until it connects, then its connection.
  struct Server {
    pid_t pid = 0;
    std::optional<platform::PipeListener> listener;
    std::optional<platform::PipeStream> stream;
  };
  struct Pending {
    std::shared_ptr<Server> server;
    Clock::time_point deadline;
    bool connecting = false;  // accepted; its font table is being written
  };
  struct Child {
    platform::RunningProcess process;
    std::optional<Clock::time_point> retired_at;  // its connection is closed; it should end
  };

  void startServer();
  std::shared_ptr<Server> leased(LeaseId lease) const;
  LeaseId takeIdleWaiting(std::optional<LeaseId> lease, const platform::Event* cancel);
  // Under the lock: lends the front idle connection under `lease` (a new one when none).
  LeaseId lendFront(std::optional<LeaseId> lease);
  // Under the lock: no connection can become idle, now or later, but one that is busy
  // and comes back.
  bool noneComing() const;
  NoServerLeftException noServerLeft() const;
  // Under the lock, after every change that matters to a waiter for an idle connection.
  void refreshLendable();
  void endRestart();
  void retire(pid_t pid);
  void shutdown();

  // The connector thread and its steps, each under the lock.
  void connectLoop();
  int millisecondsToNextDeadline() const;
  void reapEnded(std::unique_lock<std::mutex>& lock);
  void connectReady(std::unique_lock<std::mutex>& lock);
  void expireDeadlines(std::unique_lock<std::mutex>& lock);
  std::list<Pending>::iterator failPending(std::unique_lock<std::mutex>& lock, std::list<Pending>::iterator it,
                                           const std::string& reason);
  void replaceFailedServer(std::unique_lock<std::mutex>& lock);

  const std::filesystem::path program_;
  const std::string fonts_frame_;

  mutable std::mutex mutex_;
  LeaseId next_lease_ = 1;
  std::deque<std::shared_ptr<Server>> idle_;
  std::map<LeaseId, std::shared_ptr<Server>> busy_;
  std::list<Pending> pending_;
  std::list<Child> children_;
  int starting_ = 0;
  int consecutive_failures_ = 0;
  std::string last_failure_;
  bool stopping_ = false;

  // Set while a connection is idle or none can come: what a waiter for a server watches.
  platform::Event lendable_;
  platform::Event wake_connector_;
  std::thread connector_;
};

}  // namespace deskmill
