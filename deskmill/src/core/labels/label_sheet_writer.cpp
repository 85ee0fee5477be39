/*
 * Writes a PDF sheet of labels, one per label of each entry, advancing the stamp job's counters
 * per label and per entry. The caller runs BeginDocument once, then NextLabel until it answers
 * false, then Finish. FirstTextThatCannotFit may be asked beforehand and works on a copy of the
 * job. Labels fill cells in the chosen order; a new page starts at the first cell and is written
 * to the file as soon as its last cell is filled or the last label is drawn. Writer exceptions
 * raised in these steps come out as LabelSheetError naming the output path.
 */
#include "deskmill/src/core/labels/label_sheet_writer.h"

#include <algorithm>

#include "cosforge/src/cos_assert.h"
#include "deskmill/src/core/labels/draw_label.h"
#include "deskmill/src/core/labels/label_document.h"
#include "deskmill/src/core/labels/font_resource_name.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/fonts/winansi_text.h"

namespace deskmill {
namespace {

constexpr double kFallbackDistance = 8;
constexpr std::string_view kHeader = "%PDF-1.4\n";

constexpr std::string_view kAlignmentHint =
    "Labels not lining up?  Be sure to set \"Page Scaling\" to \"None\" in Adobe Acrobat's Print Dialog.";
constexpr double kHintPointSize = 8;
constexpr double kHintDistance = 1;

// The Bates template of `job` as its current label shows it, in UTF-8.
std::string LabelText(const StampJob& job) { return job.batesTemplate().Render(job.counters()); }

// Moves the page counters `count` labels on at once.
void SkipLabels(TemplateCounters& counters, std::int64_t count) {
  // Both counters move by `count` in one step through CounterSum, rather than label by label.
  for (const int kind : {kBatesNumber, kPageNumber}) counters.Set(kind, CounterSum(kind, counters.Get(kind), count));
}

}  // namespace

LabelSheetWriter::LabelSheetWriter(std::unique_ptr<StampJob> job, const LabelLayout& layout,
                                   std::vector<LabelEntry> entries, std::wstring output_path, LabelOrder order)
    : job_(std::move(job)), entries_(std::move(entries)), layout_(layout), output_path_(std::move(output_path)) {
  COS_ASSERT(job_);
  for (const LabelEntry& entry : entries_) total_labels_ += entry.label_count;
  const double distance = job_->distance();
  // A distance that is negative or leaves no room between opposite edges falls back to 8 points:
  // on a 36-point-high label, a distance of 20 gives 40 > 36.
  if (distance < 0 || 2 * distance > layout_.label_width || 2 * distance > layout_.label_height) {
    job_->SetDistance(kFallbackDistance);
  }
  // The inner counter moves with every label and the outer one only when the inner wraps, so
  // across-then-down fills a row's columns before moving to the next row.
  if (order == LabelOrder::kAcrossThenDown) {
    inner_ = &column_;
    inner_limit_ = layout_.columns;
    outer_ = &row_;
    outer_limit_ = layout_.rows;
  } else {
    inner_ = &row_;
    inner_limit_ = layout_.rows;
    outer_ = &column_;
    outer_limit_ = layout_.columns;
  }
}

LabelSheetWriter::~LabelSheetWriter() {
  // The document and its objects hold each other until it is closed.
  if (document_) document_->Close();
}

void LabelSheetWriter::BeginEntries(StampJob& job) const {
  job.ClearDodge();
  if (!entries_.empty()) {
    job.BeginDocument(entries_.front().path, static_cast<std::int32_t>(entries_.front().label_count));
  }
  TemplateCounters& counters = job.counters();
  // This is the last document number the entries will reach: starting at 7 with 3 entries gives 9.
  counters.Set(kDocCount, counters.Get(kDocNumber) + static_cast<std::int64_t>(entries_.size()) - 1);
}

std::optional<std::string> LabelSheetWriter::FirstTextThatCannotFit() const {
  // A copy, so that the writer's own job keeps its counters and location for the real run.
  StampJob job = *job_;
  BeginEntries(job);
  const auto fits = [&] {
    return FitsInLabel(ToWinAnsi(LabelText(job)).codes, job.fontSizer(), layout_.label_width, layout_.label_height,
                       job.distance(), job.currentLocation());
  };
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    if (index > 0) {
      job.counters().AdvancePage();
      job.counters().AdvanceDocument();
      job.BeginDocument(entries_[index].path, static_cast<std::int32_t>(entries_[index].label_count));
    }
    // Only the first and last label of each entry are measured; SkipLabels jumps the counters from
    // one to the other.
    if (!fits()) return LabelText(job);
    // A count of 0 still gets one label.
    const std::int64_t more = std::max<std::int64_t>(entries_[index].label_count, 1) - 1;
    SkipLabels(job.counters(), more);
    if (!fits()) return LabelText(job);
  }
  return std::nullopt;
}

template <typename Step>
auto LabelSheetWriter::AsSheetStep(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const Cos::TextException& failure) {
    // Other exceptions pass through unchanged.
    throw LabelSheetError(failure, WideToUtf8(output_path_));
  }
}

void LabelSheetWriter::BeginDocument() {
  AsSheetStep([this] {
    BeginEntries(*job_);

    const std::string utf8_path = WideToUtf8(output_path_);
    file_.emplace(utf8_path);
    // The document is created at the file's temporary path; Finish saves it and then commits the
    // file.
    document_ = Cos::CreateDocFile(file_->temporaryPath(), true);
    Cos::Doc& document = *document_;
    const Cos::RefCPtr<Cos::Obj> catalog = document.GetRoot();
    catalog->Set("Type", document.NewName("Catalog"));
    page_tree_.emplace(document, kHeader);
    const Cos::RefCPtr<Cos::Array> media_box = document.NewArray();
    for (const double number : {0.0, 0.0, layout_.page_width, layout_.page_height}) {
      media_box->Append(document.NewNumber(number));
    }
    // One indirect media box is shared by every page.
    media_box_ = document.MakeIndirect(media_box);
    font_ = PrepareLabelDocument(*job_, document, utf8_path);
  });
}

bool LabelSheetWriter::NextLabel() { return AsSheetStep([this] { return DrawNextLabel(); }); }

bool LabelSheetWriter::DrawNextLabel() {
  // Answers false once every entry is done; with no entries, no page is ever made.
  if (entry_index_ >= entries_.size()) return false;
  if (row_ == 0 && column_ == 0) NewPage();
  // Rows count down from the top. On the 80-label layout, row 0 column 1 has its bottom-left
  // corner at x = 148.32 + 20.16 = 168.48 and y = 792 - 36 - 36 = 720.
  const LabelCell cell{column_ * layout_.horizontal_pitch + layout_.left_margin,
                       layout_.page_height - layout_.top_margin - layout_.label_height -
                           row_ * layout_.vertical_pitch,
                       layout_.label_width, layout_.label_height};
  const WinAnsiText text = ToWinAnsi(LabelText(*job_));
  unshown_.insert(text.unshown.begin(), text.unshown.end());
  DrawLabel(text.codes, font_resource_name_, job_->fontSizer(), cell, content_, job_->distance(),
            job_->currentLocation());
  // AdvanceCell writes the page out when this was its last cell; the flag keeps the end of this
  // method from writing it a second time.
  const bool page_finished = AdvanceCell();
  job_->counters().AdvancePage();
  job_->AdvanceLocation();

  // A count of 0 still gets the one label just drawn.
  if (++label_index_ < entries_[entry_index_].label_count) return true;
  ++entry_index_;
  label_index_ = 0;
  if (entry_index_ < entries_.size()) {
    // Each entry is the next document, as in a stamp run.
    job_->counters().AdvanceDocument();
    const LabelEntry& entry = entries_[entry_index_];
    job_->BeginDocument(entry.path, static_cast<std::int32_t>(entry.label_count));
    return true;
  }
  if (!page_finished) FinishPage();
  return false;
}

void LabelSheetWriter::Finish() {
  AsSheetStep([this] {
    page_tree_->Finish();
    document_->Save(kHeader);
    file_->Commit();
  });
}

void LabelSheetWriter::NewPage() {
  Cos::Doc& document = *document_;
  page_ = document.MakeIndirect(document.NewDict());
  page_->Set("Type", document.NewName("Page"));
  page_tree_->Add(page_);
  page_->Set("MediaBox", media_box_);
  // Each page gets its own resource entry for the shared font, so the name is looked up again for
  // every page.
  font_resource_name_ = UniqueFontResourceName(page_, font_);
  content_.str({});

  // Printed at the foot of every sheet, in the labels' font; on a sheet too narrow for
  // it at full size it shrinks to fit (as every label does) rather than run off both edges.
  const LabelCell page_box{media_box_->Get(0)->GetDouble(), media_box_->Get(1)->GetDouble(),
                           media_box_->Get(2)->GetDouble(), media_box_->Get(3)->GetDouble()};
  const FontSizer hint_sizer(&job_->fontMetrics(), kHintPointSize, kHintPointSize);
  // The hint is drawn first into each page's content, centred at the bottom of the whole media
  // box, at 8 points with a leading of 8.
  DrawLabel(kAlignmentHint, font_resource_name_, hint_sizer, page_box, content_, kHintDistance, kBottomCenter);
}

void LabelSheetWriter::FinishPage() {
  const Cos::RefCPtr<Cos::ObjRef> contents = document_->AddStream(content_.str());
  page_->Set("Contents", contents);
  // A finished page goes to the file at once, so that a sheet keeps in memory only its
  // shared objects and the open nodes of its page tree, whatever its number of pages.
  document_->WriteNow(page_, kHeader);
  document_->WriteNow(contents, kHeader);
}

bool LabelSheetWriter::AdvanceCell() {
  // Returns true only when both counters have wrapped, after writing the full page.
  if (++*inner_ < inner_limit_) return false;
  *inner_ = 0;
  if (++*outer_ < outer_limit_) return false;
  *outer_ = 0;
  FinishPage();
  return true;
}

}  // namespace deskmill
