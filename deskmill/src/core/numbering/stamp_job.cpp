#include "deskmill/src/core/numbering/stamp_job.h"

#include <algorithm>

#include <google/protobuf/io/coded_stream.h>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/labels/private_dict.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/fonts/winansi_text.h"
#include "platform/src/file_name.h"
#include "support/src/frame_header.h"
#include "support/src/private_pdf_data.h"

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

StampJob::StampJob(const Settings& settings)
    : distance_(settings.distance_in_points),
      font_metrics_(&pdf::GetBaseFontMetrics(static_cast<unsigned>(settings.font_index))),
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
}

void StampJob::BuildStampRequest(std::wstring_view path, std::int32_t page_count,
                                 numbrell::RequestWrapper& wrapper) {
  BeginDocument(path, page_count);
  wrapper.Clear();
  wrapper.set_uri("/nbl/stamp");
  numbrell::StampRequest& request = *wrapper.mutable_stamp();
  *request.mutable_file_path() = OsStringFromWide(path);
  request.set_font(font_metrics_->PostScriptName());

  const std::int32_t stamped_pages = first_pages_only_ ? std::min(page_count, 1) : page_count;
  unshown_.clear();
  // Counted as the request grows, so that a page count from a document that lies stops
  // the building at once rather than at the end of memory. No page is shorter than the
  // first but for its location, which alternating may leave out.
  std::size_t request_bytes = wrapper.ByteSizeLong() + kNestingBytes;
  std::size_t smallest_page_bytes = 0;
  for (std::int32_t page = 0; page < stamped_pages; ++page) {
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text(bates_template_.Render(counters_));
    unshown_.merge(ToWinAnsi(spec.text()).unshown);
    spec.set_location(LocationOfCode(currentLocation()));
    spec.set_font_size_in_points(static_cast<float>(font_size_));
    spec.set_distance_in_points(static_cast<float>(distance_));
    spec.set_dodge(dodge_);
    std::size_t page_bytes = RepeatedFieldBytes(spec.ByteSizeLong());
    std::string label = page_rename_template_.Render(counters_);
    if (!label.empty()) {
      numbrell::PageLabel& added = *request.add_page_labels();
      added.set_label(std::move(label));
      page_bytes += RepeatedFieldBytes(added.ByteSizeLong());
    }
    counters_.AdvancePage();
    AdvanceLocation();
    request_bytes += page_bytes;
    if (page == 0) smallest_page_bytes = page_bytes - std::min(page_bytes, kLocationBytes);
    const std::size_t pages_left = static_cast<std::size_t>(stamped_pages - page - 1);
    if (request_bytes + pages_left * smallest_page_bytes > support::kMaxFrameLength) {
      wrapper.Clear();
      // As for any document dropped at its request: the numbers it was counted with
      // stay used up, so that later documents keep the numbers the list gave them.
      counters_.Set(kBatesNumber, CounterSum(kBatesNumber, counters_.Get(kFirstBates), stamped_pages));
      counters_.Set(kPageNumber, CounterSum(kPageNumber, 1, stamped_pages));
      throw StampRequestTooLargeError("The document counts " + std::to_string(page_count) +
                                      " pages, more than one request to the stamping server can carry: their "
                                      "stamps would pass " +
                                      std::to_string(support::kMaxFrameLength >> 20) +
                                      " MB. Split it into smaller documents.");
    }
  }

  BatesNumberRange range = GetBatesNumberRange();
  request.set_tolk_bates_num_begin(std::move(range.first));
  request.set_tolk_bates_num_end(std::move(range.last));
}

BatesNumberRange StampJob::GetBatesNumberRange() const {
  if (!bates_template_.HasKind(kBatesNumber)) return {};
  const std::int64_t first = counters_.Get(kFirstBates);
  const std::int64_t last = counters_.Get(kLastBates);
  if (page_rename_template_.text().empty())
    return {bates_template_.FormatNumber(first), bates_template_.FormatNumber(last)};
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

Cos::RefCPtr<Cos::Obj> StampJob::PrepareDocument(Cos::Doc& document, std::string_view utf8_file_name) {
  using support::private_pdf_data::kFileNameKey;
  using support::private_pdf_data::kFontsKey;
  using support::private_pdf_data::kPageLabelsKey;
  const Cos::RefCPtr<Cos::Obj> catalog = document.GetRoot();
  const Cos::RefCPtr<Cos::Obj> private_dict = GetPrivateDict(catalog);
  if (!document_rename_template_.text().empty() && !private_dict->Get(kFileNameKey)->IsString()) {
    private_dict->Set(kFileNameKey, document.NewString(utf8_file_name));
  }
  if (!page_rename_template_.text().empty()) {
    const Cos::RefCPtr<Cos::Obj> labels = document.NewDict();
    const Cos::RefCPtr<Cos::ObjRef> numbers = document.MakeIndirect(document.NewArray());
    labels->Set("Nums", numbers);
    page_label_object_.object = numbers;
    Cos::RefCPtr<Cos::Obj> old_labels = catalog->Get("PageLabels");
    catalog->Set("PageLabels", labels);
    // The first backup of the document's own labels is the one undo restores.
    if (private_dict->Get(kPageLabelsKey)->IsNull()) {
      if (old_labels->Kind() != Cos::ObjKind::ObjRef && !old_labels->IsIndirect()) old_labels = document.MakeIndirect(old_labels->Duplicate());
      private_dict->Set(kPageLabelsKey, old_labels);
    }
  }
  if (font_size_ == 0) return document.NewNull();

  on_even_page_ = false;
  const Cos::RefCPtr<Cos::Obj> font = document.NewDict();
  const Cos::RefCPtr<Cos::ObjRef> font_ref = document.MakeIndirect(font);
  Cos::RefCPtr<Cos::Obj> fonts = private_dict->Get(kFontsKey);
  if (!fonts->IsArray()) {
    fonts = document.NewArray();
    private_dict->Set(kFontsKey, fonts);
  }
  fonts->Append(font_ref);
  font->Set("Type", document.NewName("Font"));
  font->Set("Subtype", document.NewName("Type1"));
  font->Set("Encoding", document.NewName("WinAnsiEncoding"));
  font->Set("BaseFont", document.NewName(font_metrics_->PostScriptName()));
  font->Set("FirstChar", document.NewInteger(font_metrics_->FirstCode()));
  font->Set("LastChar", document.NewInteger(font_metrics_->FirstCode() + font_metrics_->CodeCount() - 1));
  return font_ref;
}

void StampJob::RewindToDocumentStart() { counters_.Set(kBatesNumber, counters_.Get(kFirstBates)); }

}  // namespace deskmill
