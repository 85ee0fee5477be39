#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "deskmill/src/core/pool/server_pool.h"

namespace deskmill {

// The program's server pool, owned by the program and handed to the pages that send
// requests, as the settings store is. It is built at its first use and kept; when
// building fails, the exception reaches the caller (StartServerPool turns it into text
// for the user) and the next use builds anew.
class ServerPoolSource {
 public:
  using Build = std::function<std::unique_ptr<ServerPool>()>;
  explicit ServerPoolSource(Build build = [] { return std::make_unique<ServerPool>(); });

  ServerPool& Get();

 private:
  const Build build_;
  std::mutex mutex_;
  std::unique_ptr<ServerPool> pool_;
};

}  // namespace deskmill
