// Feeds arbitrary bytes to the server's message loop as what a client writes down the
// pipe: the framing reader, request decoding, dispatch by uri, the trace lines and reply
// encoding are the server's own. The handlers do what the real ones do with a request
// before they touch a file (convert every path it carries, name the file by its
// extension, prepare the rename note and the stamp font) and touch none.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "pagemill/src/server/framing.h"
#include "pagemill/src/server/serve.h"
#include "pagemillcore/src/answers/failure.h"
#include "pagemillcore/src/answers/location.h"
#include "pagemillcore/src/answers/renamenote.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/io/extensions.h"
#include "protocol/src/note_keys.h"
#include "protocol/src/os_string.h"
#include "protocol/src/protobuf_log.h"
#include "support/src/fuzz_logging.h"
#include "support/src/text_encoding.h"

namespace {

using namespace pagemill::server;
namespace core = pagemillcore::answers;
using core::Refusal;

void require(bool holds) {
  if (!holds) std::abort();
}

// The input in reads of changing sizes, so that lengths and bodies straddle the
// reader's refills as they do on a real pipe.
ByteSource memory_source(std::span<const std::uint8_t> input) {
  return [input, reads = std::size_t{0}](std::span<std::uint8_t> buffer) mutable -> support::IoResult<std::size_t> {
    constexpr std::array<std::size_t, 6> kReadSizes = {1, 3, 4096, 5, 8192, 2};
    const std::size_t count = std::min({input.size(), buffer.size(), kReadSizes[reads++ % kReadSizes.size()]});
    std::copy_n(input.begin(), count, buffer.begin());
    input = input.subspan(count);
    return count;
  };
}

// A path of the request as a handler sees it. Every sequence of 16-bit units survives
// the trip through the file system's bytes.
std::filesystem::path request_path(const numbrell::OsString& os_string) {
  const std::filesystem::path path = protocol::path_from_os_string(os_string);
  const numbrell::OsString back = protocol::os_string_from_path(path);
  require(back.chars_size() == os_string.chars_size());
  for (int i = 0; i < back.chars_size(); ++i) require(back.chars(i) == (os_string.chars(i) & 0xFFFF));
  (void)support::lossy_utf8(path.native());
  return path;
}

// What a renaming save would write behind the marker: undo reads the same name back
// unless a line feed in it or its length cuts it short.
void rename_note_for(const std::filesystem::path& path) {
  const std::string old_name = core::old_file_name(path);
  const std::string note = core::RenameNote::for_old_name(old_name);
  const std::string recorded = core::RenameNote::recorded_name(
      std::span(reinterpret_cast<const std::uint8_t*>(note.data()), note.size()));
  if (old_name.find('\n') == std::string::npos && note.size() <= core::RenameNote::kReadSize)
    require(recorded == old_name);
}

// A handler's first step: the file's kind by its extension.
bool known_kind(const std::filesystem::path& path) { return pdfkiln::document_format(path).has_value(); }

pagemill::common::HandlerResult<pagemill::common::Stamped> stamp(const numbrell::StampRequest& request,
                                                                 const pagemill::common::FontMap& fonts) {
  const std::filesystem::path path = request_path(request.file_path());
  for (const numbrell::StampSpec& spec : request.stamp_specs()) (void)core::location_from_i32(spec.location());
  (void)fonts.lookup(request.font());
  rename_note_for(path);
  const std::optional<support::DocumentFormat> format = pdfkiln::document_format(path);
  pagemill::common::Stamped stamped;
  if (format == support::DocumentFormat::Pdf) {
    // A document in memory under the request's path: a renaming save compares the
    // target with it.
    static const std::string kBytes =
        "%PDF-1.4\n1 0 obj\n<<>>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
        "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n29\n%%EOF\n";
    stamped.pending.result = pagemill::common::PendingSave::Pdf{std::make_shared<pdfkiln::cos::Document>(
        pdfkiln::cos::Document::from_bytes({kBytes.begin(), kBytes.end()}, path).value())};
  } else if (format) {
    // No stamped copy, so that dropping the pending save removes no file.
    stamped.pending.result = pagemill::common::PendingSave::Image{path, {}};
  } else {
    return Refusal(Refusal::Kind::UnknownFileFormat);
  }
  stamped.response.set_page_count(static_cast<std::uint32_t>(request.stamp_specs_size()));
  return stamped;
}

Handlers path_handlers() {
  Handlers handlers;
  handlers.count_pages =
      [](const numbrell::CountPagesRequest& request) -> pagemill::common::HandlerResult<numbrell::CountPagesResponse> {
    if (!known_kind(request_path(request.file_path()))) return Refusal(Refusal::Kind::UnknownFileFormat);
    numbrell::CountPagesResponse response;
    response.set_page_count(1);
    return response;
  };
  handlers.handle_undo =
      [](const numbrell::UndoRequest& request) -> pagemill::common::HandlerResult<numbrell::UndoResponse> {
    const std::filesystem::path path = request_path(request.file_path());
    if (!known_kind(path)) return Refusal(Refusal::Kind::UnknownFileFormat);
    numbrell::UndoResponse response;
    response.set_allocated_new_file_path(protocol::os_string_box_from_path(path).release());
    return response;
  };
  handlers.handle_stamp = stamp;
  // The target path is converted by dispatch itself.
  handlers.save_pdf = [](pagemill::common::PendingSave::Pdf,
                         const std::filesystem::path&) -> pagemill::common::HandlerResult<numbrell::SaveResponse> {
    return numbrell::SaveResponse();
  };
  handlers.save_image = [](pagemill::common::PendingSave::Image,
                           const std::filesystem::path&) -> pagemill::common::HandlerResult<numbrell::SaveResponse> {
    return numbrell::SaveResponse();
  };
  handlers.initialize_fonts = [](const numbrell::InitializeFontsRequest& request) {
    pagemill::common::FontMap fonts;
    for (const numbrell::OsString& collection : request.ttc_path()) (void)request_path(collection);
    for (const auto& [name, path] : request.ttf_path()) fonts.ttf_paths.emplace(name, request_path(path));
    return fonts;
  };
  return handlers;
}

// Every reply reads back as a ResponseWrapper (a text that is not UTF-8 would not), and
// the explanation of an undecodable body stays short.
support::IoResult<void> check_reply(std::string_view body) {
  numbrell::ResponseWrapper reply;
  require(reply.ParseFromArray(body.data(), static_cast<int>(body.size())));
  if (reply.has_error() && reply.error().error_code() == numbrell::BadRequest) {
    const auto explanation = reply.error().notes().find(std::string(protocol::kExplanationNote));
    require(explanation != reply.error().notes().end() && explanation->second.size() <= 200);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  // As the server does: protobuf's complaints about a request join our log.
  protocol::route_protobuf_logs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Handlers handlers = path_handlers();
  BufferedPipeReader reader(memory_source(std::span(data, size)));
  ServerState state;
  // The loop ends only where the bytes do: between frames, inside one, or at a length
  // over the limit.
  const support::IoResult<void> end = serve_frames(reader, check_reply, state, handlers);
  require(end.ok() || end.error().kind == support::IoKind::UnexpectedEof ||
          end.error().kind == support::IoKind::InvalidData);
  return 0;
}
