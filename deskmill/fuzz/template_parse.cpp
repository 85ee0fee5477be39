// Reads arbitrary bytes as a Bates template (as a document-list file may carry one) and
// numbers a short run with it: nothing may crash, wrap or name a path outside a folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/file_name.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deskmill;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Render and the page rename options are called only to show that they do not crash; their
  // results are thrown away.
  TemplateCounters counters;
  StampTemplate parsed;
  parsed.Parse(bytes, counters);
  (void)parsed.Render(counters);
  const RenameCheck check = parsed.CheckRenameTemplate();
  // An invalid-character verdict must name a character that the file-name check itself rejects.
  Require(check.verdict != RenameVerdict::kInvalidCharacter || IsInvalidFileNameChar(check.character));
  (void)parsed.PageRenameOptions();
  // Every offered document rename option must parse and render as a template of its own.
  for (const RenameOption& option : parsed.DocumentRenameOptions(counters)) {
    StampTemplate offered;
    TemplateCounters scratch;
    offered.Parse(option.second, scratch);
    (void)offered.Render(counters);
  }

  StampJob::Settings settings;
  settings.bates_template = std::string(bytes);
  settings.location_code = kBottomLeft;
  settings.alternate = true;
  settings.font_size_in_points = 12;
  // The bytes are split in half: with 7 bytes the page rename template gets the first 3 and the
  // document rename template the last 4.
  settings.page_rename_template = std::string(bytes.substr(0, bytes.size() / 2));
  settings.document_rename_template = std::string(bytes.substr(bytes.size() / 2));
  StampJob job(settings);
  try {
    // Two documents of 7 pages in all, matching the 4 and 3 pages below; a total that overflows
    // the counters ends this input.
    job.SetRunTotals(2, 7);
  } catch (const CounterOverflowError&) {
    return 0;
  }
  for (const std::int32_t pages : {4, 3}) {
    numbrell::RequestWrapper wrapper;
    BuildStampRequest(job, L"/cases/Exhibit A.pdf", pages, wrapper);
    // The request must hold exactly one stamp spec per page.
    Require(wrapper.stamp().stamp_specs_size() == pages);
    (void)job.BatesRangeText();
    try {
      // A name the job cannot form may throw; any name it does return must be empty or pass the
      // plain-file-name check.
      const std::wstring name = job.NewDocumentName(L".pdf");
      Require(name.empty() || platform::is_plain_file_name(WideToUtf8(name)));
    } catch (const InvalidDocumentNameError&) {
    }
    // Moves the counters on to the next document before the second one is built.
    job.counters().AdvanceDocument();
  }
  return 0;
}
