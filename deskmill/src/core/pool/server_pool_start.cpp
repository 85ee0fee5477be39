#include "deskmill/src/core/pool/server_pool_start.h"

#include <exception>

#include "deskmill/src/core/pool/plain_failure.h"

namespace deskmill {

bool StartServerPool(const std::function<void()>& build, const std::function<void(const std::string&)>& report) {
  try {
    build();
    return true;
  } catch (...) {
    // The event loop's side of the start: nothing may leave it.
    report(PlainEscapedFailure(std::current_exception()).value_or("The stamping servers could not be started."));
  }
  return false;
}

}  // namespace deskmill
