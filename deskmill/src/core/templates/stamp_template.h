#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deskmill/src/core/templates/template_counters.h"

namespace deskmill {

// One recognised code of a template: the bytes [begin, end) of its text.
struct TemplateSegment {
  std::int32_t kind = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  // Digits to which the counter is zero-padded; 0 pads nothing.
  int width = 0;

  friend bool operator==(const TemplateSegment&, const TemplateSegment&) = default;
};

enum class RenameVerdict {
  kUsable = 0,
  kInvalidCharacter = 1,
  // Nothing in the template changes from one document to the next.
  kSameForEveryDocument = 2,
};

// What a rename template names: the pages (their labels inside the document) or the
// documents' files on disk.
enum class RenameTarget { kPageLabels, kFileNames };

struct RenameCheck {
  RenameVerdict verdict = RenameVerdict::kUsable;
  // The first character that may not stand in the name, with kInvalidCharacter.
  char character = 0;
};

// An entry of the Rename page's option lists: its number and the template it offers.
using RenameOption = std::pair<int, std::string>;

// A template typed for the Bates number or for new names: literal text with codes in
// square brackets, where a well-placed run of digits may stand for the Bates number.
class StampTemplate {
 public:
  // Resets `counters` and fills them with the starting values the text holds.
  void Parse(std::string_view text, TemplateCounters& counters);
  std::string Render(const TemplateCounters& counters) const;

  bool HasKind(int kind) const;
  // The value padded like the template's Bates number (or, without one, its page number).
  std::string FormatNumber(std::int64_t value) const;

  // A page label may hold any character but a control character (a line break, a tab);
  // a file name none of IsInvalidFileNameChar, and it must change from one document to
  // the next.
  RenameCheck CheckRenameTemplate(RenameTarget target = RenameTarget::kFileNames) const;
  std::vector<RenameOption> PageRenameOptions() const;
  // `counters` are the ones this template was parsed with: they hold its first and last.
  std::vector<RenameOption> DocumentRenameOptions(const TemplateCounters& counters) const;

  const std::string& text() const { return text_; }
  const std::vector<TemplateSegment>& segments() const { return segments_; }

 private:
  const TemplateSegment* FirstOfKind(int kind) const;
  const TemplateSegment* LastOfKind(int kind) const;
  std::string_view SegmentText(const TemplateSegment& segment) const;

  std::string text_;
  std::vector<TemplateSegment> segments_;
};

}  // namespace deskmill
