// Feeds arbitrary bytes to every entry point of the PDF syntax reader, and writes what it
// read back out, so that both sides meet hostile input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdfkiln/src/io/reader.h"
#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/render.h"
#include "support/src/fuzz_logging.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pdfkiln;
  const std::span<const std::uint8_t> bytes(data, size);
  {
    SliceReader reader(bytes);
    ParseState state(reader, "fuzz");
    for (const cos::Object& object : cos::parse_object_sequence(state)) (void)render_to_bytes(object);
  }
  {
    SliceReader reader(bytes);
    ParseState state(reader, "fuzz");
    if (auto parsed = cos::parse_indirect_object(state); parsed.ok()) (void)parsed.value().object.text();
  }
  {
    SliceReader reader(bytes);
    ParseState state(reader, "fuzz");
    (void)cos::parse_trailer(state);
  }
  {
    SliceReader reader(bytes);
    (void)cos::read_header(reader);
  }
  return 0;
}
