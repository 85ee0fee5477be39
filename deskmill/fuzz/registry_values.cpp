// Feeds arbitrary bytes to the settings store's file reader as the text of its file: every
// text it accepts must come back unchanged through the writer and the reader again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deskmill/src/core/storage/registry_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto values = deskmill::ParseRegistryValues(text);
  if (values && deskmill::ParseRegistryValues(deskmill::FormatRegistryValues(*values)) != values) std::abort();
  return 0;
}
