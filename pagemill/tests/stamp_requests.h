/*
 * Builds stamp requests and saves them for tests, and runs them through the stamp handler and the
 * in-place save. stamp_spec fills one StampSpec. RequestSpec gathers stamps, page labels, a font
 * and the two Bates numbers, and stamp_request copies these into a StampRequest for a path. stamp
 * hands that request to handle_stamp with an empty font map and an image stamper that always
 * answers an error. save takes the pending PDF out of the Stamped result that stamp gave, so calls
 * run stamp first and then save.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/server/handlers.h"
#include "pagemill/src/stamp/handler.h"
#include "pagemill/src/stamp/save_pdf.h"
#include "pdfkiln/src/cos/doc.h"
#include "protocol/src/os_string.h"

// Stamp requests as the desktop application sends them, and the save that follows.
namespace pagemill::server::testing {

// The location is taken as an int and cast to numbrell::Location. The defaults give 12-point text
// 36 points from the edge, at the bottom centre.
inline numbrell::StampSpec stamp_spec(const std::string& text, int location = numbrell::BottomCenter,
                                      float size = 12, float distance = 36) {
  numbrell::StampSpec spec;
  spec.set_text(text);
  spec.set_location(static_cast<numbrell::Location>(location));
  spec.set_font_size_in_points(size);
  spec.set_distance_in_points(distance);
  return spec;
}

struct RequestSpec {
  std::vector<numbrell::StampSpec> stamps;
  std::vector<std::string> labels;
  std::string font = "Helvetica";
  std::string num_begin;
  std::string num_end;
};

inline numbrell::StampRequest stamp_request(const std::filesystem::path& path, const RequestSpec& spec) {
  numbrell::StampRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(path);
  for (const auto& stamp : spec.stamps) *request.add_stamp_specs() = stamp;
  for (const auto& label : spec.labels) request.add_page_labels()->set_label(label);
  request.set_font(spec.font);
  request.set_tolk_bates_num_begin(spec.num_begin);
  request.set_tolk_bates_num_end(spec.num_end);
  return request;
}

// The image stamper passed here always returns an error, so any request that reaches it fails with
// that message.
inline common::HandlerResult<common::Stamped> stamp(const std::filesystem::path& path, const RequestSpec& spec) {
  return stamp::handle_stamp(
      stamp_request(path, spec), common::FontMap{},
      [](const numbrell::StampRequest&, const common::FontMap&) -> support::Result<common::Stamped> {
        return support::ErrorChain::message("no image stamper in this test");
      });
}

// "/nbl/save" in place: the stamped changes behind the undo marker.
inline common::HandlerResult<numbrell::SaveResponse> save(common::Stamped& stamped) {
  // std::get throws std::bad_variant_access unless the pending result holds the Pdf alternative.
  // The value is moved out, so the same Stamped cannot be saved a second time.
  return stamp::save_pdf(std::move(std::get<common::PendingSave::Pdf>(stamped.pending.result)), {});
}

}  // namespace pagemill::server::testing
