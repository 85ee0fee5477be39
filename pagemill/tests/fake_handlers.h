/*
 * Gives dispatch tests a Handlers set whose callbacks log each call as a line of text and return
 * fixed answers without touching files. Counting always answers 3 pages and undo always refuses
 * with NoUndoHistory. Stamp reports the number of stamp specs as its page count, and for a PDF the
 * pending save holds a small document, built in memory with only a catalog. Each callback captures
 * this, so a FakeHandlers must outlive the Handlers it returned and must not move while they are
 * used.
 */
#pragma once

#include <string>
#include <vector>

#include "pagemill/src/server/handlers.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/cos/doc.h"
#include "protocol/src/os_string.h"
#include "test_support/pdf_fixture.h"

namespace pagemill::server::testing {

// Handlers that record what they were given. A stamp of a path ending in ".pdf" or
// ".tif" succeeds with a pending save of that kind; any other path fails with Corrupt.
struct FakeHandlers {
  // One line per call, in call order: the callback's name followed by its arguments.
  std::vector<std::string> calls;

  Handlers handlers() {
    using pagemillcore::answers::Refusal;
    using protocol::path_from_os_string;
    Handlers h;
    h.count_pages =
        [this](const numbrell::CountPagesRequest& request) -> common::HandlerResult<numbrell::CountPagesResponse> {
      calls.push_back("count_pages " + path_from_os_string(request.file_path()).string());
      numbrell::CountPagesResponse response;
      response.set_page_count(3);
      return response;
    };
    h.handle_undo = [this](const numbrell::UndoRequest& request) -> common::HandlerResult<numbrell::UndoResponse> {
      calls.push_back("handle_undo " + path_from_os_string(request.file_path()).string());
      return Refusal(Refusal::Kind::NoUndoHistory);
    };
    h.handle_stamp = [this](const numbrell::StampRequest& request,
                            const common::FontMap& fonts) -> common::HandlerResult<common::Stamped> {
      const std::string path = path_from_os_string(request.file_path()).string();
      // fonts= records how many fonts the stamp was given.
      calls.push_back("handle_stamp " + path + " fonts=" + std::to_string(fonts.ttf_paths.size()));
      common::Stamped stamped;
      stamped.response.set_page_count(static_cast<std::uint32_t>(request.stamp_specs_size()));
      if (path.ends_with(".pdf")) {
        const std::string bytes = pagemill::testing::classic_pdf({"<< /Type /Catalog >>"});
        stamped.pending.result = common::PendingSave::Pdf{std::make_shared<pdfkiln::cos::Document>(
            pdfkiln::cos::Document::from_bytes({bytes.begin(), bytes.end()}, path).value())};
        return stamped;
      }
      if (path.ends_with(".tif")) {
        // The image's pending save names the stamped path as its original and leaves everything
        // else default.
        stamped.pending.result = common::PendingSave::Image{path, {}};
        return stamped;
      }
      return Refusal(Refusal::Kind::Corrupt);
    };
    h.save_pdf = [this](common::PendingSave::Pdf,
                        const std::filesystem::path& target) -> common::HandlerResult<numbrell::SaveResponse> {
      // The target is quoted, so an empty target shows as ''.
      calls.push_back("save_pdf '" + target.string() + "'");
      return numbrell::SaveResponse();
    };
    h.save_image = [this](common::PendingSave::Image image,
                          const std::filesystem::path& target) -> common::HandlerResult<numbrell::SaveResponse> {
      calls.push_back("save_image " + image.original.string() + " '" + target.string() + "'");
      return numbrell::SaveResponse();
    };
    h.initialize_fonts = [this](numbrell::InitializeFontsRequest request) {
      calls.push_back("initialize_fonts " + std::to_string(request.ttf_path_size()));
      common::FontMap fonts;
      for (const auto& [name, path] : request.ttf_path()) fonts.ttf_paths[name] = path_from_os_string(path);
      return fonts;
    };
    return h;
  }
};

}  // namespace pagemill::server::testing
