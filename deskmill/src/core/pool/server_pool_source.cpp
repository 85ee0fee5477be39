/*
 * Lazily builds one pool under a mutex and keeps it.
 */
#include "deskmill/src/core/pool/server_pool_source.h"

namespace deskmill {

ServerPoolSource::ServerPoolSource(Build build) : build_(std::move(build)) {}

ServerPool& ServerPoolSource::Get() {
  const std::lock_guard lock(mutex_);
  // A throwing build leaves pool_ null, so the next Get builds again.
  if (!pool_) pool_ = build_();
  return *pool_;
}

}  // namespace deskmill
