/*
 * Keeps a set of child server processes, each reached over its own local socket, and lends them
 * one request at a time. startServer spawns a process and queues it as pending; a connector thread
 * started in the constructor polls the listeners, the process exits and the deadlines, accepts
 * each connection, sends it the font table and moves the server to idle, replacing servers that
 * fail until too many fail in a row. Callers move servers between idle and busy by lease number
 * through acquire, release and restart, and wait in awaitAnswer, which polls answer streams, the
 * lendable event and the cancel event together. Lists and counters are guarded by mutex_, which is
 * released around socket writes and process starts.
 */
#include "deskmill/src/core/pool/server_pool.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/pool/server_error_map.h"
#include "deskmill/src/core/pool/server_fonts.h"
#include "deskmill/src/core/pool/server_frames.h"
#include "deskmill/src/core/pool/server_program.h"
#include "deskmill/src/core/pool/server_socket.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kServerPoolTarget = "deskmill::server_pool";

// A sanitized server takes seconds to start; one that has not connected by then never will.
constexpr auto kConnectLimit = 30s;
// A closed connection ends a server at its next read; one busy with a long document
// gets this long before SIGTERM, and as long again before SIGKILL.
constexpr auto kRetireGrace = 2s;
// Failed starts in a row after which a failed server is no longer replaced, so that a
// server that can never start does not spin.
constexpr int kStartAttempts = 10;
// The font table goes to a fresh connection and fits its buffer; a wait means trouble.
constexpr int kFontWriteLimitMs = 5000;
// A waiter gives up when no connection became idle for this long.
constexpr auto kIdleWaitLimit = 120s;

// Clamped to 0..60000 ms: a past deadline polls without waiting, and a far one is cut to a minute,
// after which the looping callers compute it again.
int MillisecondsToWait(std::chrono::steady_clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

}  // namespace

// The font frame is serialized once here and reused for every server that connects. The connector
// starts before the first server so that each pending entry is seen; if a start throws, shutdown
// stops the thread and the children before the exception leaves, since no destructor runs for a
// half-built object.
ServerPool::ServerPool(std::size_t server_count)
    : program_(FindServerProgram()), fonts_frame_(FrameBytes(InitializeFontsRequest(FindStandardFontFiles()))) {
  connector_ = std::thread([this] { connectLoop(); });
  try {
    for (std::size_t i = 0; i < server_count; ++i) startServer();
  } catch (...) {
    shutdown();
    throw;
  }
}

ServerPool::~ServerPool() { shutdown(); }

void ServerPool::startServer() {
  const std::string pipe_name = NewServerSocketPath().string();
  support::IoResult<platform::PipeListener> listener = platform::PipeListener::create(pipe_name);
  if (!listener.ok()) {
    support::log_error(kServerPoolTarget, "cannot create {}: {}", pipe_name, listener.error().message);
    throw hxl::CreatePipeFailedException(pipe_name);
  }
  const std::string socket_path = listener.value().path().string();
  const platform::Command command{program_, {"connect-to-server", socket_path}, ServerEnvironment(FindMagickHome())};
  const std::string command_line = program_.string() + " connect-to-server " + socket_path;

  // The pool's copy of the output descriptor is closed after the spawn, whether or not the spawn
  // succeeded.
  const int output = OpenServerOutput();
  support::IoResult<platform::RunningProcess> process = platform::RunningProcess::spawn(command, output);
  if (output >= 0) ::close(output);
  if (!process.ok()) {
    support::log_error(kServerPoolTarget, "cannot start {}: {}", command_line, process.error().message);
    throw hxl::CreateProcessFailedException(command_line, static_cast<std::uint32_t>(process.error().os_errno));
  }

  auto server = std::make_shared<Server>();
  server->pid = process.value().pid();
  server->listener.emplace(std::move(listener).value());
  support::log_info(kServerPoolTarget, "started pagemill {} on {}", server->pid, socket_path);
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(Pending{std::move(server), Clock::now() + kConnectLimit});
    children_.push_back(Child{std::move(process).value(), std::nullopt});
    refreshLendable();
  }
  wake_connector_.set();
}

LeaseId ServerPool::acquire() {
  const std::lock_guard lock(mutex_);
  // Returns 0 at once when nothing is idle, never waiting.
  return idle_.empty() ? 0 : lendFront(std::nullopt);
}

LeaseId ServerPool::lendFront(std::optional<LeaseId> lease) {
  // A given lease number is reused, which lets send keep the caller's lease across a replacement;
  // otherwise a fresh number is drawn. The caller holds mutex_ and has checked that idle_ is not
  // empty.
  const LeaseId granted = lease ? *lease : next_lease_++;
  busy_.emplace(granted, std::move(idle_.front()));
  idle_.pop_front();
  refreshLendable();
  return granted;
}

LeaseId ServerPool::takeIdleWaiting(std::optional<LeaseId> lease, const platform::Event* cancel) {
  // The deadline is fixed once, so wakes that find no idle server, for example because another
  // waiter took it first, do not extend the 120-second limit.
  const Clock::time_point give_up_at = Clock::now() + kIdleWaitLimit;
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) return lendFront(lease);
    }
    if (Clock::now() >= give_up_at)
      throw IoException(ETIMEDOUT, fmt::format("No pagemill server became ready within {} seconds.",
                                               std::chrono::seconds(kIdleWaitLimit).count()));
    // The lock is released before this wait; with no leases it returns when a server may be idle
    // or on timeout, and throws when no server can come.
    awaitAnswer({}, true, cancel, MillisecondsToWait(give_up_at));
  }
}

// Example: one busy lease with 3 failures gives false, since a release may return it; the same
// with 10 failures gives true.
bool ServerPool::noneComing() const {
  // Busy connections may come back; only when the pool has given up on starting
  // servers would waiting for them risk waiting on the waiter's own leases.
  return pending_.empty() && starting_ == 0 && (busy_.empty() || consecutive_failures_ >= kStartAttempts);
}

NoServerLeftException ServerPool::noServerLeft() const {
  return NoServerLeftException(last_failure_.empty() ? "No pagemill server is running."
                                              : "No pagemill server could be started: " + last_failure_);
}

// lendable_ is set both when a server is idle and when none can come, so waiters wake in either
// case and check again; the caller holds mutex_.
void ServerPool::refreshLendable() {
  if (!idle_.empty() || noneComing())
    lendable_.set();
  else
    lendable_.reset();
}

// A shared reference is returned so that the server stays alive through the caller's I/O even if
// the lease ends on another thread; an unknown lease throws.
std::shared_ptr<ServerPool::Server> ServerPool::leased(LeaseId lease) const {
  const std::lock_guard lock(mutex_);
  const auto found = busy_.find(lease);
  if (found == busy_.end()) throw IoException(0, "No such pipe: " + std::to_string(lease));
  return found->second;
}

void ServerPool::send(const numbrell::RequestWrapper& request, LeaseId lease, bool retry,
                      const platform::Event* cancel) {
  const std::string frame = FrameBytes(request);
  std::shared_ptr<Server> server = leased(lease);
  try {
    WriteFrame(*server->stream, frame, cancel);
  } catch (const IoException& failure) {
    if (!retry) throw;
    support::log_warn(kServerPoolTarget, "pagemill {} failed a write ({}); the request goes to another server",
                      server->pid, failure.what());
    // The local reference is dropped before restart so that erasing the lease closes the failed
    // connection.
    server.reset();
    restart(lease);
    // The caller's lease number goes to the next idle server, so the lease stays valid; the second
    // write is not retried.
    takeIdleWaiting(lease, cancel);
    WriteFrame(*leased(lease)->stream, frame, cancel);
  }
}

void ServerPool::receive(numbrell::ResponseWrapper& response, LeaseId lease, const platform::Event* cancel) {
  const std::string body = ReadFrame(*leased(lease)->stream, cancel);
  // A body that does not parse becomes EBADMSG; a parsed answer with an Error is left in response
  // and then thrown by MapServerError.
  if (!response.ParseFromString(body)) throw IoException::fromErrno(EBADMSG);
  MapServerError(response);
}

LeaseId ServerPool::awaitAnswer(std::span<const LeaseId> leases, bool want_server, const platform::Event* cancel,
                                int timeout_ms) {
  if (cancel != nullptr && cancel->is_set()) throw UserCanceledException();
  // The servers stay referenced while they are watched, even when a lease ends meanwhile.
  std::vector<std::shared_ptr<Server>> servers;
  std::vector<pollfd> watched;
  for (const LeaseId lease : leases) {
    // leased throws for an unknown lease, so every lease in the list must be busy.
    servers.push_back(leased(lease));
    watched.push_back({servers.back()->stream->fd(), POLLIN, 0});
  }
  if (want_server) {
    const std::lock_guard lock(mutex_);
    // An idle server answers at once with 0, without polling.
    if (!idle_.empty()) return 0;
    if (!noneComing())
      watched.push_back({lendable_.fd(), POLLIN, 0});
    else if (leases.empty())
      throw noServerLeft();
  }
  if (watched.empty()) throw std::invalid_argument("awaitAnswer needs something to wait for");
  // The cancel descriptor goes last, so watched.back() is the cancel entry after the poll.
  if (cancel != nullptr) watched.push_back({cancel->fd(), POLLIN, 0});
  int ready = 0;
  // A signal interruption restarts the poll; any other failure becomes IoException.
  while ((ready = ::poll(watched.data(), watched.size(), timeout_ms)) < 0)
    if (errno != EINTR) throw IoException::fromErrno(errno);
  // A timeout gives 0; so does a wake by lendable_ alone, since no lease entry then has events.
  if (ready == 0) return 0;
  // Cancel is checked before the answers, so a cancel wins even when an answer is ready too.
  if (cancel != nullptr && watched.back().revents != 0) throw UserCanceledException();
  // An error or a hang-up counts as ready: the read that follows tells what happened.
  for (std::size_t i = 0; i < leases.size(); ++i)
    if (watched[i].revents != 0) return leases[i];
  return 0;
}

void ServerPool::release(LeaseId lease) {
  const std::lock_guard lock(mutex_);
  const auto found = busy_.find(lease);
  if (found == busy_.end()) return;
  // Released servers go to the back of idle_ and lendFront takes from the front, so idle servers
  // are lent in turn.
  idle_.push_back(std::move(found->second));
  busy_.erase(found);
  refreshLendable();
}

void ServerPool::restart(LeaseId lease) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = busy_.find(lease);
    if (found == busy_.end()) return;
    // retire only stamps the time; the connector sends SIGTERM and SIGKILL later from its
    // deadlines.
    retire(found->second->pid);
    // The lease held the last reference: the connection closes here.
    busy_.erase(found);
    // Counted as starting until the replacement is pending, so that no waiter takes
    // the pool for empty meanwhile.
    ++starting_;
  }
  // The connector is woken so that its poll timeout takes the new retirement deadline into
  // account.
  wake_connector_.set();
  try {
    startServer();
  } catch (...) {
    // endRestart runs on both paths so that starting_ always comes back down.
    endRestart();
    throw;
  }
  endRestart();
}

void ServerPool::endRestart() {
  const std::lock_guard lock(mutex_);
  --starting_;
  refreshLendable();
}

void ServerPool::retire(pid_t pid) {
  // Only the first retirement time counts, so a second call does not push the signals back.
  for (Child& child : children_)
    if (child.process.pid() == pid && !child.retired_at) child.retired_at = Clock::now();
}

void ServerPool::connectLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Entries already connecting have no listener left to watch.
    std::vector<pollfd> watched = {{wake_connector_.fd(), POLLIN, 0}};
    for (const Pending& pending : pending_)
      if (!pending.connecting) watched.push_back({pending.server->listener->fd(), POLLIN, 0});
    for (const Child& child : children_) watched.push_back({child.process.exit_fd(), POLLIN, 0});
    const int timeout = millisecondsToNextDeadline();
    lock.unlock();
    if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
      support::log_error(kServerPoolTarget, "waiting for the servers failed: {}", SystemErrorText(errno));
    // Whatever set the event changed the lists first; they are read again below.
    wake_connector_.reset();
    lock.lock();
    // Ended children are reaped first, so a pending server that died fails with its exit text
    // before an accept or an expiry handles it.
    reapEnded(lock);
    connectReady(lock);
    expireDeadlines(lock);
  }
}

int ServerPool::millisecondsToNextDeadline() const {
  std::optional<Clock::time_point> next;
  const auto consider = [&next](Clock::time_point when) {
    if (!next || when < *next) next = when;
  };
  for (const Pending& pending : pending_) consider(pending.deadline);
  for (const Child& child : children_) {
    if (!child.retired_at) continue;
    // After SIGKILL only the child's end is awaited, and its exit descriptor tells.
    const Clock::time_point term_at = *child.retired_at + kRetireGrace;
    // Example: retired at t, SIGTERM is due at t+2s and SIGKILL at t+4s; after t+4s no deadline is
    // added for that child.
    const Clock::time_point kill_at = term_at + kRetireGrace;
    const Clock::time_point now = Clock::now();
    if (now < term_at)
      consider(term_at);
    else if (now < kill_at)
      consider(kill_at);
  }
  return next ? MillisecondsToWait(*next) : -1;
}

void ServerPool::reapEnded(std::unique_lock<std::mutex>& lock) {
  for (auto child = children_.begin(); child != children_.end();) {
    if (!child->process.try_reap()) {
      ++child;
      continue;
    }
    const pid_t pid = child->process.pid();
    const std::string end = child->process.end_text();
    support::log_info(kServerPoolTarget, "pagemill {} ended with {}", pid, end);
    child = children_.erase(child);
    // Only an entry not yet connecting is failed here; the connecting one is finished by
    // connectReady.
    const auto pending = std::find_if(pending_.begin(), pending_.end(), [pid](const Pending& candidate) {
      return candidate.server->pid == pid && !candidate.connecting;
    });
    if (pending != pending_.end())
      failPending(lock, pending, fmt::format("pagemill ended with {} before it connected", end));
  }
}

void ServerPool::connectReady(std::unique_lock<std::mutex>& lock) {
  for (auto pending = pending_.begin(); pending != pending_.end();) {
    if (pending->connecting) {
      ++pending;
      continue;
    }
    const std::shared_ptr<Server> server = pending->server;
    // accept_ready does not block; an empty value means no connection has arrived yet.
    support::IoResult<std::optional<platform::PipeStream>> accepted = server->listener->accept_ready();
    if (!accepted.ok()) {
      pending = failPending(lock, pending, "its connection failed: " + accepted.error().message);
      continue;
    }
    if (!accepted.value()) {
      ++pending;
      continue;
    }
    server->stream.emplace(std::move(*accepted.value()));
    server->listener.reset();
    pending->connecting = true;
    // The lock is never held during I/O; only this thread removes pending entries, so
    // the iterator stays valid meanwhile.
    lock.unlock();
    std::optional<std::string> failure;
    try {
      // The font write has a five-second limit and no cancel, so a server stuck on it is dropped
      // rather than holding up the connector.
      WriteFrame(*server->stream, fonts_frame_, nullptr, kFontWriteLimitMs);
    } catch (const IoException& error) {
      failure = error.what();
    }
    lock.lock();
    if (failure) {
      pending = failPending(lock, pending, "the font table could not be sent: " + *failure);
      continue;
    }
    pending = pending_.erase(pending);
    idle_.push_back(server);
    // A completed connection resets the failure count, so replacements are tried again after
    // earlier failures.
    consecutive_failures_ = 0;
    support::log_info(kServerPoolTarget, "pagemill {} is ready", server->pid);
    refreshLendable();
  }
}

void ServerPool::expireDeadlines(std::unique_lock<std::mutex>& lock) {
  const Clock::time_point now = Clock::now();
  for (auto pending = pending_.begin(); pending != pending_.end();) {
    if (pending->connecting || now < pending->deadline) {
      ++pending;
      continue;
    }
    pending = failPending(lock, pending,
                          fmt::format("it did not connect within {} seconds",
                                      std::chrono::seconds(kConnectLimit).count()));
  }
  for (const Child& child : children_) {
    if (!child.retired_at) continue;
    // The signals are sent again on each pass past their threshold until the child is reaped and
    // its record removed.
    if (now >= *child.retired_at + 2 * kRetireGrace)
      child.process.signal(SIGKILL);
    else if (now >= *child.retired_at + kRetireGrace)
      child.process.signal(SIGTERM);
  }
}

std::list<ServerPool::Pending>::iterator ServerPool::failPending(std::unique_lock<std::mutex>& lock,
                                                                 std::list<Pending>::iterator it,
                                                                 const std::string& reason) {
  support::log_warn(kServerPoolTarget, "pagemill {} was dropped: {}", it->server->pid, reason);
  retire(it->server->pid);
  // The entry is erased before replacement starts, and the returned iterator lets the caller's
  // loop continue.
  const auto next = pending_.erase(it);
  ++consecutive_failures_;
  last_failure_ = reason;
  replaceFailedServer(lock);
  return next;
}

void ServerPool::replaceFailedServer(std::unique_lock<std::mutex>& lock) {
  // starting_ is raised while the lock is dropped so that noneComing stays false meanwhile; each
  // failed start adds a failure, so the loop ends at kStartAttempts failures in a row, at
  // shutdown, or on the first success.
  while (!stopping_ && consecutive_failures_ < kStartAttempts) {
    ++starting_;
    lock.unlock();
    std::optional<std::string> failure;
    try {
      startServer();
    } catch (const DesktopException& error) {
      failure = error.what();
    } catch (...) {
      // The connector thread's last catch: the count of starts must come down, or every
      // waiter would wait for a server that never comes.
      failure = PlainEscapedFailure(std::current_exception()).value_or("");
    }
    lock.lock();
    --starting_;
    if (!failure) break;
    ++consecutive_failures_;
    last_failure_ = *failure;
  }
  if (consecutive_failures_ >= kStartAttempts)
    support::log_error(kServerPoolTarget, "{} pagemill starts failed in a row; no more are tried: {}",
                       consecutive_failures_, last_failure_);
  // Waiters look again whether a server may still come.
  refreshLendable();
}

void ServerPool::shutdown() {
  {
    const std::lock_guard lock(mutex_);
    // stopping_ is set under the lock and the connector is joined before the lists are cleared, so
    // no replacement can start afterwards.
    stopping_ = true;
  }
  wake_connector_.set();
  if (connector_.joinable()) connector_.join();

  std::list<Child> children;
  {
    const std::lock_guard lock(mutex_);
    // Closing the connections ends the servers at their next read.
    idle_.clear();
    busy_.clear();
    pending_.clear();
    children.swap(children_);
  }
  const auto await_ends = [&children](Clock::time_point until) {
    for (;;) {
      std::vector<pollfd> running;
      for (Child& child : children)
        if (!child.process.try_reap()) running.push_back({child.process.exit_fd(), POLLIN, 0});
      if (running.empty() || Clock::now() >= until) return;
      ::poll(running.data(), running.size(), MillisecondsToWait(until));
    }
  };
  // The first grace lets servers end on their own once their connections are closed; survivors
  // then get SIGTERM and a second grace.
  await_ends(Clock::now() + kRetireGrace);
  for (const Child& child : children) child.process.signal(SIGTERM);
  await_ends(Clock::now() + kRetireGrace);
  // Whatever still runs is killed and reaped as its record goes.
}

}  // namespace deskmill
