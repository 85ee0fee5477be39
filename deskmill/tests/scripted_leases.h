#pragma once

// An in-process stand-in for the server pool that answers like pagemill would and
// records every call, so the order in which a run talks to its servers can be read.

#include <poll.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/event.h"

namespace deskmill::testing {

class ScriptedLeases : public ServerLeases {
 public:
  struct Document {
    int pages = 0;
    bool encrypted = false;
    bool stamped = false;
    std::vector<std::string> saved_texts;  // the stamps of the last save
  };

  explicit ScriptedLeases(int servers) : idle_(servers) {}

  std::uint64_t acquire() override {
    const std::lock_guard lock(mutex_);
    if (idle_ == 0) return 0;
    --idle_;
    busy_.insert(++last_lease_);
    return last_lease_;
  }
  void send(const numbrell::RequestWrapper& request, std::uint64_t lease, bool, const platform::Event*) override {
    const std::lock_guard lock(mutex_);
    std::string line = "send " + request.uri();
    if (request.has_stamp()) {
      line += " " + Path(request.stamp().file_path()) + " " + std::to_string(request.stamp().stamp_specs_size());
      if (request.stamp().stamp_specs_size() > 0) line += " " + request.stamp().stamp_specs(0).text();
    }
    if (request.has_save()) line += " as " + Path(request.save().file_path());
    if (request.has_undo()) line += " " + Path(request.undo().file_path());
    calls.push_back(line);
    pending_[lease] = request;
  }
  void receive(numbrell::ResponseWrapper& response, std::uint64_t lease, const platform::Event*) override {
    std::function<void(const std::string&)> hook;
    {
      const std::lock_guard lock(mutex_);
      hook = on_receive;
      numbrell::RequestWrapper request = pending_.at(lease);
      if (request.has_stamp()) {
        const std::string path = Path(request.stamp().file_path());
        calls.push_back("receive stamp " + path);
        Document& document = disk.at(path);
        if (document.encrypted) throw FileEncryptedException();
        response.mutable_stamp()->set_page_count(static_cast<std::uint32_t>(document.pages));
        stamped_[lease] = {path, request.stamp()};
      } else if (request.uri() == "/nbl/save") {
        auto [path, stamp] = stamped_.at(lease);
        stamped_.erase(lease);
        calls.push_back("receive save " + path);
        Document document = disk.at(path);
        document.stamped = true;
        document.saved_texts.clear();
        for (const auto& spec : stamp.stamp_specs()) document.saved_texts.push_back(spec.text());
        const std::string target = request.has_save() ? Path(request.save().file_path()) : path;
        // As the server does, before anything is written.
        if (target != path && disk.contains(target)) throw InternalErrorException(target + ": File exists");
        disk.erase(path);
        disk[target] = document;
        renamed_from_[target] = path;
        response.mutable_save();
      } else {
        const std::string path = Path(request.undo().file_path());
        calls.push_back("receive undo " + path);
        Document& document = disk.at(path);
        if (!document.stamped) throw TiffHistoryException("The file has no stamp to undo.");
        document.stamped = false;
        document.saved_texts.clear();
        response.mutable_undo();
        if (renamed_from_.contains(path) && renamed_from_[path] != path) {
          const std::string old_path = renamed_from_[path];
          disk[old_path] = document;
          disk.erase(path);
          *response.mutable_undo()->mutable_new_file_path() = OsStringFromUtf8(old_path);
        }
      }
      pending_.erase(lease);
    }
    if (hook) hook(calls.back());
  }
  // Every answer is ready as soon as its request is sent, but with slow_saves a save's
  // only once no stamp is left unanswered. A server is idle at once or never: with none
  // idle and nothing to wait for, no server can come, unless servers_starting.
  std::uint64_t awaitAnswer(std::span<const std::uint64_t> leases, bool want_server, const platform::Event* cancel,
                            int) override {
    if (cancel != nullptr && cancel->is_set()) throw UserCanceledException();
    {
      const std::lock_guard lock(mutex_);
      if (slow_saves)
        for (const std::uint64_t lease : leases)
          if (pending_.contains(lease) && pending_.at(lease).has_stamp()) return lease;
      if (!leases.empty()) return leases.front();
      if (!want_server || idle_ > 0) return 0;
      if (!servers_starting || cancel == nullptr) throw NoServerLeftException("No pagemill server is running.");
    }
    // Whatever the timeout: the run must see the cancel and nothing else, however late
    // the test comes to press it.
    server_awaited.set();
    static_cast<void>(platform::wait_ready(cancel->fd(), POLLIN, nullptr, -1));
    throw UserCanceledException();
  }
  void release(std::uint64_t lease) override { End(lease, "release"); }
  void restart(std::uint64_t lease) override {
    End(lease, "restart");
    if (!replacement_failure.empty()) {
      const std::lock_guard lock(mutex_);
      --idle_;  // the replacement never starts
      throw WhatException(replacement_failure);
    }
  }

  int CountCalls(const std::string& prefix) const {
    const std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& call : calls) count += call.starts_with(prefix) ? 1 : 0;
    return count;
  }
  int idle() const {
    const std::lock_guard lock(mutex_);
    return idle_;
  }

  std::map<std::string, Document> disk;
  std::vector<std::string> calls;
  // Set: a replaced server's successor fails to start with this text.
  std::string replacement_failure;
  // Set: saves take longer than stamps, so later stamp answers are ready first.
  bool slow_saves = false;
  // Set: with none idle, servers are still starting and none is ever ready, so that a
  // wait for one lasts until the run is canceled.
  bool servers_starting = false;
  // Set once a run waits for a starting server, so that a test cancels it there.
  const platform::Event server_awaited;
  // Called after an answer is read, with the call's line.
  std::function<void(const std::string&)> on_receive;

 private:
  static std::string Path(const numbrell::OsString& path) { return WideToUtf8(WideFromOsString(path)); }

  void End(std::uint64_t lease, const std::string& how) {
    const std::lock_guard lock(mutex_);
    if (!busy_.erase(lease)) return;
    calls.push_back(how);
    stamped_.erase(lease);  // a replaced server's unsaved stamp is gone with it
    ++idle_;
  }

  mutable std::mutex mutex_;
  int idle_;
  std::uint64_t last_lease_ = 0;
  std::set<std::uint64_t> busy_;
  std::map<std::uint64_t, numbrell::RequestWrapper> pending_;
  std::map<std::uint64_t, std::pair<std::string, numbrell::StampRequest>> stamped_;
  std::map<std::string, std::string> renamed_from_;
};

}  // namespace deskmill::testing
