// Fuzzes the content scanner with any bytes as a page's content. Where it says the
// content ends inside an object it can end, what the stamp writes after the content
// ends it: an operator after the closing is read as an operator again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdfkiln/src/pdf/content_state.h"
#include "support/src/fuzz_logging.h"

namespace {

using namespace pdfkiln;
using namespace pdfkiln::pdf;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> content(data, size);
  const ContentEffect effect = content_effect(content);
  if (effect.ends_inside.unclosable) return 0;
  // The stamp's content begins on a line of its own.
  VectorSink followed;
  followed.bytes().assign(content.begin(), content.end());
  if (!followed.write("\n").ok() || !write_closing_operators({.unfinished = effect.ends_inside}, followed).ok() ||
      !followed.write("q\n").ok())
    __builtin_trap();
  const ContentEffect after = content_effect(followed.bytes());
  if (after.ends_inside.any() || after.saved_states_opened != effect.saved_states_opened + 1) __builtin_trap();
  return 0;
}
