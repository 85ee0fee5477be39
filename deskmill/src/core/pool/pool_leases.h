/*
 * Adapts ServerPool to the ServerLeases interface the runs depend on: each override forwards its
 * arguments unchanged to the pool, so the pool's locking, waiting and throwing are what callers
 * get. Only a reference is held, so the pool must outlive every PoolLeases made from it.
 */
#pragma once

#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/pool/server_pool.h"

namespace deskmill {

// The server pool as the runs use it.
class PoolLeases final : public ServerLeases {
 public:
  explicit PoolLeases(ServerPool& pool) : pool_(pool) {}

  std::uint64_t acquire() override { return pool_.acquire(); }
  void send(const numbrell::RequestWrapper& request, std::uint64_t lease, bool retry,
            const platform::Event* cancel) override {
    pool_.send(request, lease, retry, cancel);
  }
  void receive(numbrell::ResponseWrapper& response, std::uint64_t lease, const platform::Event* cancel) override {
    pool_.receive(response, lease, cancel);
  }
  // Unlike the interface, this override declares no default for timeout_ms, so a call made through
  // a PoolLeases reference must pass it.
  std::uint64_t awaitAnswer(std::span<const std::uint64_t> leases, bool want_server, const platform::Event* cancel,
                            int timeout_ms) override {
    return pool_.awaitAnswer(leases, want_server, cancel, timeout_ms);
  }
  void release(std::uint64_t lease) override { pool_.release(lease); }
  void restart(std::uint64_t lease) override { pool_.restart(lease); }

 private:
  ServerPool& pool_;
};

}  // namespace deskmill
