#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cosforge/src/doc.h"
#include "cosforge/src/page_tree_writer.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/labels/label_sheet_failure.h"
#include "deskmill/src/core/storage/replacing_file.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/fonts/winansi_text.h"

namespace deskmill {

// One document's labels: one per page, or a count of its own for Quick Labels.
struct LabelEntry {
  std::wstring path;
  std::uint32_t label_count;
};

enum class LabelOrder : int {
  kAcrossThenDown = 0,  // Z: along each row, then the next row
  kDownThenAcross = 1,  // N: down each column, then the next column
};

// Prints the job's Bates labels for a list of documents onto sheets of label stock as
// a new PDF, one page per sheet. Use: BeginDocument, NextLabel until it answers false,
// Finish. The file appears under its name only when Finish succeeds; a file that cannot
// be made fails as FileNotCreatedError, and the PDF writer's failures as LabelSheetError.
class LabelSheetWriter {
 public:
  // Creates nothing on disk. A distance that would not fit twice into a label, or
  // is negative, becomes 8 points.
  LabelSheetWriter(std::unique_ptr<StampJob> job, const LabelLayout& layout, std::vector<LabelEntry> entries,
                   std::wstring output_path, LabelOrder order);
  ~LabelSheetWriter();
  LabelSheetWriter(const LabelSheetWriter&) = delete;
  LabelSheetWriter& operator=(const LabelSheetWriter&) = delete;

  // The first label text (UTF-8) that would not show whole on this stock even at the
  // smallest size the labels shrink to, or none. Looks at the first and the last label
  // of each entry, whose numbers are the narrowest and the widest; changes nothing.
  std::optional<std::string> FirstTextThatCannotFit() const;

  void BeginDocument();
  // Draws the next label; false once none is left, the last page then finished.
  bool NextLabel();
  // Whether NextLabel would draw a label: the call that answers false has drawn the last.
  bool HasLabelLeft() const { return entry_index_ < entries_.size(); }
  void Finish();

  // Every label count summed, for sizing progress.
  std::uint64_t totalLabels() const { return total_labels_; }
  const StampJob& job() const { return *job_; }
  // The characters of the labels drawn so far that the font cannot show (drawn as "?").
  const UnshownCharacters& unshownCharacters() const { return unshown_; }

 private:
  // Runs a step of the sheet with the PDF writer's failures turned into the desktop's.
  template <typename Step>
  auto AsSheetStep(Step step) -> decltype(step());
  bool DrawNextLabel();
  // Numbers `job` from the first entry on, as the sheet does.
  void BeginEntries(StampJob& job) const;
  void NewPage();
  void FinishPage();
  // Moves to the next cell; true when that finished the page.
  bool AdvanceCell();

  std::unique_ptr<StampJob> job_;
  std::vector<LabelEntry> entries_;
  std::uint64_t total_labels_ = 0;
  LabelLayout layout_;
  std::wstring output_path_;
  std::optional<ReplacingFile> file_;
  Cos::RefCPtr<Cos::Doc> document_;
  std::uint32_t label_index_ = 0;
  std::size_t entry_index_ = 0;
  std::int32_t row_ = 0;
  std::int32_t column_ = 0;
  Cos::RefCPtr<Cos::Obj> page_;
  std::ostringstream content_;
  std::string font_resource_name_;
  UnshownCharacters unshown_;
  Cos::RefCPtr<Cos::Obj> font_;
  std::optional<Cos::PageTreeWriter> page_tree_;
  Cos::RefCPtr<Cos::Obj> media_box_;
  // The counter that moves first and the one that moves when it wraps.
  std::int32_t* inner_;
  std::int32_t inner_limit_;
  std::int32_t* outer_;
  std::int32_t outer_limit_;
};

}  // namespace deskmill
