#include "deskmill/src/core/pool/server_pool_start.h"

#include <exception>

namespace deskmill {

bool StartServerPool(const std::function<void()>& build, const std::function<void(const std::string&)>& report) {
  try {
    build();
    return true;
  } catch (const std::exception& failure) {
    report(failure.what());
  } catch (...) {
    report("The stamping servers could not be started.");
  }
  return false;
}

}  // namespace deskmill
