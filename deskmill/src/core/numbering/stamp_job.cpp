#include "deskmill/src/core/numbering/stamp_job.h"

#include <algorithm>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/fonts/winansi_text.h"
#include "platform/src/file_name.h"

namespace deskmill {

StampJob::StampJob(const Settings& settings)
    : distance_(settings.distance_in_points),
      font_metrics_(&GetBaseFontMetrics(static_cast<unsigned>(settings.font_index))),
      font_size_(settings.font_size_in_points),
      font_sizer_(font_metrics_, font_size_, font_size_),
      placement_(settings.location_code, settings.alternate),
      dodge_(settings.dodge),
      first_pages_only_(settings.first_pages_only) {
  bates_template_.Parse(settings.bates_template, counters_);
  // The rename templates' own starting values must not reach the run's counters.
  TemplateCounters scratch;
  page_rename_template_.Parse(settings.page_rename_template, scratch);
  document_rename_template_.Parse(settings.document_rename_template, scratch);
}

void StampJob::SetRunTotals(std::int32_t documents, std::int64_t pages) {
  // The sums reach one past the last document and page: the counters step there after
  // the run's last page, so those numbers must exist too.
  const std::int64_t past_last_document = CounterSum(kDocNumber, counters_.Get(kDocNumber), documents);
  const std::int64_t past_last_page = CounterSum(kBatesNumber, counters_.Get(kBatesNumber), pages);
  counters_.Set(kDocCount, past_last_document - 1);
  counters_.Set(kBatesCount, past_last_page - 1);
}

void StampJob::BeginDocument(std::wstring_view path, std::int32_t page_count) {
  on_even_page_ = false;
  counters_.StartDocument(WideToUtf8(path), counters_.Get(kBatesNumber), page_count, counters_.Get(kDocNumber));
  unshown_.clear();
}

std::int32_t StampJob::StampedPages(std::int32_t page_count) const {
  return first_pages_only_ ? std::min(page_count, 1) : page_count;
}

NumberedPage StampJob::NumberPage() {
  NumberedPage page{bates_template_.Render(counters_), page_rename_template_.Render(counters_), currentLocation()};
  unshown_.merge(ToWinAnsi(page.text).unshown);
  counters_.AdvancePage();
  AdvanceLocation();
  return page;
}

void StampJob::UseUpDocumentNumbers(std::int32_t stamped_pages) {
  counters_.Set(kBatesNumber, CounterSum(kBatesNumber, counters_.Get(kFirstBates), stamped_pages));
  counters_.Set(kPageNumber, CounterSum(kPageNumber, 1, stamped_pages));
}

BatesNumberRange StampJob::GetBatesNumberRange() const {
  if (!bates_template_.HasKind(kBatesNumber)) return {};
  const std::int64_t first = counters_.Get(kFirstBates);
  const std::int64_t last = counters_.Get(kLastBates);
  if (!renamesPages()) return {bates_template_.FormatNumber(first), bates_template_.FormatNumber(last)};
  // The labels of the document's first and last page.
  TemplateCounters at_page = counters_;
  at_page.Set(kBatesNumber, first);
  std::string first_label = page_rename_template_.Render(at_page);
  at_page.Set(kBatesNumber, last);
  return {std::move(first_label), page_rename_template_.Render(at_page)};
}

std::string StampJob::BatesRangeText() const {
  return bates_template_.FormatNumber(counters_.Get(kFirstBates)) + "-" +
         bates_template_.FormatNumber(counters_.Get(kBatesNumber) - 1) + " ";
}

std::wstring StampJob::NewDocumentName(std::wstring_view extension) const {
  std::wstring name = Utf8ToWide(document_rename_template_.Render(counters_));
  if (name.empty()) return {};
  name += extension;
  // A template read from a document list never passed the Rename page's check.
  // A control character would also keep the list from opening again once the renamed
  // row is saved in it, and a line break would forge a line of the run's log.
  if (!platform::is_plain_file_name(WideToUtf8(name)) || HoldsControlCharacter(name)) {
    throw InvalidDocumentNameError("The document-rename template gives \"" + WideToUtf8(ShownPath(name)) +
                                   "\", which is not a plain file name: it may hold no \"/\", \"\\\" or control "
                                   "character and be neither \".\" nor \"..\".");
  }
  return name;
}

void StampJob::RewindToDocumentStart() { counters_.Set(kBatesNumber, counters_.Get(kFirstBates)); }

}  // namespace deskmill
