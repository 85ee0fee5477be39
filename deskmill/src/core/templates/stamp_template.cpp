#include "deskmill/src/core/templates/stamp_template.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "deskmill/src/core/templates/padded_number.h"
#include "deskmill/src/core/templates/template_text.h"

namespace deskmill {
namespace {

struct CounterCode {
  int kind;
  std::string_view prefix;
};

// Tried in this order; the first prefix present wins.
constexpr CounterCode kCounterCodes[] = {
    {kBatesNumber, "[bates-number"}, {kBatesCount, "[bates-count"}, {kDocNumber, "[doc-number"},
    {kDocCount, "[doc-count"},       {kPageNumber, "[page-number"}, {kPageCount, "[page-count"},
    {kFirstBates, "[first-page"},    {kFirstBates, "[first-bates"}, {kLastBates, "[last-page"},
    {kLastBates, "[last-bates"},
};
constexpr std::string_view kFileNameForm = "[file-name]";
constexpr std::string_view kNoBatesNumberForm = "[no-bates-number]";

// Digits too many for 64 bits give the largest value, which no run can number past: the
// stamp job then refuses to start rather than stamp a wrapped number.
std::int64_t DecimalValue(std::string_view digits) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
  return value;
}

std::size_t DigitRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsTemplateDigit(text[pos])) ++pos;
  return pos;
}

struct DigitRun {
  int score = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Recognises the code at the "[" at `p` (appending its segment and writing a starting
// value into `counters`) and gives where scanning goes on; none when a bare prefix ends
// the text, which leaves the rest literal.
std::optional<std::size_t> RecogniseCode(std::string_view text, std::size_t p,
                                         TemplateCounters& counters,
                                         std::vector<TemplateSegment>& segments) {
  const std::string_view rest = text.substr(p);
  for (const CounterCode& code : kCounterCodes) {
    if (!rest.starts_with(code.prefix)) continue;
    const std::size_t q = p + code.prefix.size();
    if (q == text.size()) return std::nullopt;
    if (text[q] == ']') {
      segments.push_back({code.kind, p, q + 1, 0});
      return q + 1;
    }
    if (text[q] != ':') return q + 1;
    const std::size_t digits_end = DigitRunEnd(text, q + 1);
    if (digits_end == text.size() || text[digits_end] != ']') return q;
    const std::string_view digits = text.substr(q + 1, digits_end - q - 1);
    segments.push_back({code.kind, p, digits_end + 1, static_cast<int>(digits.size())});
    // ":]" names no starting value; the counter keeps its default.
    if (!digits.empty()) counters.Set(code.kind, DecimalValue(digits));
    return digits_end + 1;
  }
  if (rest.starts_with(kFileNameForm)) {
    segments.push_back({kFileNameCode, p, p + kFileNameForm.size(), 0});
    return p + kFileNameForm.size();
  }
  if (rest.starts_with(kNoBatesNumberForm)) {
    // The blanks after the code belong to it, so they are never rendered.
    std::size_t end = p + kNoBatesNumberForm.size();
    while (end < text.size() && IsTemplateBlank(text[end])) ++end;
    segments.push_back({kNoBatesNumber, p, end, 0});
    return end;
  }
  return p + 1;
}

}  // namespace

void StampTemplate::Parse(std::string_view text, TemplateCounters& counters) {
  counters.Reset();
  text_ = std::string(text);
  segments_.clear();
  if (std::all_of(text.begin(), text.end(), IsTemplateBlank)) {
    text_.clear();
    return;
  }

  DigitRun best;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '[') {
      const std::optional<std::size_t> next = RecogniseCode(text, pos, counters, segments_);
      if (!next) break;
      pos = *next;
    } else if (IsTemplateDigit(c)) {
      const std::size_t end = DigitRunEnd(text, pos);
      const int score = DigitRunScore(text, pos, end);
      // Among equal scores the later run wins.
      if (score >= best.score) best = {score, pos, end};
      pos = end;
    } else {
      ++pos;
    }
  }

  if (best.score > 0 && !HasKind(kBatesNumber) && !HasKind(kNoBatesNumber)) {
    counters.Set(kBatesNumber, DecimalValue(text.substr(best.begin, best.end - best.begin)));
    const TemplateSegment found{kBatesNumber, best.begin, best.end, static_cast<int>(best.end - best.begin)};
    const auto before = std::find_if(segments_.begin(), segments_.end(),
                                     [&](const TemplateSegment& s) { return s.begin >= found.begin; });
    segments_.insert(before, found);
  }

  if (HasKind(kBatesNumber)) {
    const std::int64_t bates = counters.Get(kBatesNumber);
    if (!HasKind(kFirstBates)) counters.Set(kFirstBates, bates);
    // Saturates rather than throwing: parsing reports nothing, and a run cannot start
    // from the largest number anyway.
    if (!HasKind(kLastBates))
      counters.Set(kLastBates, bates == std::numeric_limits<std::int64_t>::max() ? bates : bates + 1);
  }
}

std::string StampTemplate::Render(const TemplateCounters& counters) const {
  std::string rendered;
  std::size_t pos = 0;
  for (const TemplateSegment& segment : segments_) {
    rendered.append(text_, pos, segment.begin - pos);
    if (segment.kind == kFileNameCode) {
      rendered += counters.fileName();
    } else if (segment.kind >= 0 && segment.kind < kCounterCount) {
      rendered += PaddedNumber(counters.Get(segment.kind), segment.width);
    }
    pos = segment.end;
  }
  rendered.append(text_, pos);
  return rendered;
}

bool StampTemplate::HasKind(int kind) const { return FirstOfKind(kind) != nullptr; }

std::string StampTemplate::FormatNumber(std::int64_t value) const {
  const TemplateSegment* sample = FirstOfKind(kBatesNumber);
  if (sample == nullptr) sample = LastOfKind(kPageNumber);
  return PaddedNumber(value, sample == nullptr ? 0 : sample->width);
}

const TemplateSegment* StampTemplate::FirstOfKind(int kind) const {
  const auto found = std::find_if(segments_.begin(), segments_.end(),
                                  [kind](const TemplateSegment& s) { return s.kind == kind; });
  return found == segments_.end() ? nullptr : &*found;
}

const TemplateSegment* StampTemplate::LastOfKind(int kind) const {
  const auto found = std::find_if(segments_.rbegin(), segments_.rend(),
                                  [kind](const TemplateSegment& s) { return s.kind == kind; });
  return found == segments_.rend() ? nullptr : &*found;
}

std::string_view StampTemplate::SegmentText(const TemplateSegment& segment) const {
  return std::string_view(text_).substr(segment.begin, segment.end - segment.begin);
}

}  // namespace deskmill
