#include "pagemill/src/common/stamped_version.h"

namespace pagemill::server {

using pagemillcore::server::HandlerFailure;
using pagemillcore::server::Refusal;

std::optional<HandlerFailure> changed_since_stamped(const std::filesystem::path& path,
                                                   const std::optional<platform::FileVersion>& stamped) {
  if (!stamped) return std::nullopt;
  const support::IoResult<platform::FileVersion> now = platform::version_of(path);
  if (!now.ok()) return HandlerFailure::of_io_error(now.error());
  if (now.value() == *stamped) return std::nullopt;
  return Refusal(Refusal::Kind::OtherIoError,
                 "The document changed since it was stamped (another program or server wrote, replaced or cut it); "
                 "nothing was saved. Stamp it again.");
}

}  // namespace pagemill::server
