#include "deskmill/src/core/runs/stamp_request.h"

#include <algorithm>
#include <string>
#include <utility>

#include <google/protobuf/io/coded_stream.h>

#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "support/src/frame_header.h"

namespace deskmill {
namespace {

// What one more element of a repeated message field adds to the request: its tag (one
// byte below field 16), its length and itself.
std::size_t RepeatedFieldBytes(std::size_t message_bytes) {
  return 1 + google::protobuf::io::CodedOutputStream::VarintSize64(message_bytes) + message_bytes;
}

// The wrapper's own tag and length around the stamp request.
constexpr std::size_t kNestingBytes = 1 + 5;
// A location of value 0 is left out of its page's stamp: its tag, its value, and the
// byte of length this may save.
constexpr std::size_t kLocationBytes = 3;

}  // namespace

numbrell::Location LocationOfCode(int code) {
  switch (code) {
    case kTopLeft: return numbrell::TopLeft;
    case kTopCenter: return numbrell::TopCenter;
    case kTopRight: return numbrell::TopRight;
    case kBottomLeft: return numbrell::BottomLeft;
    case kBottomRight: return numbrell::BottomRight;
    default: return numbrell::BottomCenter;
  }
}

void BuildStampRequest(StampJob& job, std::wstring_view path, std::int32_t page_count,
                       numbrell::RequestWrapper& wrapper) {
  job.BeginDocument(path, page_count);
  wrapper.Clear();
  wrapper.set_uri("/nbl/stamp");
  numbrell::StampRequest& request = *wrapper.mutable_stamp();
  *request.mutable_file_path() = OsStringFromWide(path);
  request.set_font(job.fontMetrics().PostScriptName());

  const std::int32_t stamped_pages = job.StampedPages(page_count);
  // Counted as the request grows, so that a page count from a document that lies stops
  // the building at once rather than at the end of memory. No page is shorter than the
  // first but for its location, which alternating may leave out.
  std::size_t request_bytes = wrapper.ByteSizeLong() + kNestingBytes;
  std::size_t smallest_page_bytes = 0;
  for (std::int32_t page = 0; page < stamped_pages; ++page) {
    NumberedPage numbered = job.NumberPage();
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text(std::move(numbered.text));
    spec.set_location(LocationOfCode(numbered.location_code));
    spec.set_font_size_in_points(static_cast<float>(job.fontSize()));
    spec.set_distance_in_points(static_cast<float>(job.distance()));
    spec.set_dodge(job.dodge());
    std::size_t page_bytes = RepeatedFieldBytes(spec.ByteSizeLong());
    if (!numbered.label.empty()) {
      numbrell::PageLabel& added = *request.add_page_labels();
      added.set_label(std::move(numbered.label));
      page_bytes += RepeatedFieldBytes(added.ByteSizeLong());
    }
    request_bytes += page_bytes;
    if (page == 0) smallest_page_bytes = page_bytes - std::min(page_bytes, kLocationBytes);
    const std::size_t pages_left = static_cast<std::size_t>(stamped_pages - page - 1);
    if (request_bytes + pages_left * smallest_page_bytes > support::kMaxFrameLength) {
      wrapper.Clear();
      // As for any document dropped at its request: the numbers it was counted with
      // stay used up, so that later documents keep the numbers the list gave them.
      job.UseUpDocumentNumbers(stamped_pages);
      throw StampRequestTooLargeError("The document counts " + std::to_string(page_count) +
                                      " pages, more than one request to the stamping server can carry: their "
                                      "stamps would pass " +
                                      std::to_string(support::kMaxFrameLength >> 20) +
                                      " MB. Split it into smaller documents.");
    }
  }

  BatesNumberRange range = job.GetBatesNumberRange();
  request.set_tolk_bates_num_begin(std::move(range.first));
  request.set_tolk_bates_num_end(std::move(range.last));
}

}  // namespace deskmill
