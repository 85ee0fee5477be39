/*
 * Keeps the running counters from which templates are rendered and adds to them with overflow
 * checks. StartDocument sets the per-document counters together, AdvancePage moves the Bates and
 * page numbers, and AdvanceDocument moves the document number. Each sum goes through CounterSum,
 * which throws rather than wraps.
 */
#include "deskmill/src/core/templates/template_counters.h"

#include <limits>

#include "deskmill/src/core/documents/file_names.h"

namespace deskmill {
namespace {

constexpr std::array<const char*, kCounterCount> kCounterNames = {
    "Bates number",  "Bates count", "document number",    "document count",
    "page number",   "page count",  "first Bates number", "last Bates number",
};

}  // namespace

std::int64_t CounterSum(int kind, std::int64_t value, std::int64_t step) {
  std::int64_t sum = 0;
  // The builtin stores the wrapped sum and returns true on overflow; that sum is then never used.
  if (__builtin_add_overflow(value, step, &sum)) {
    throw CounterOverflowError(std::string("The ") + kCounterNames.at(static_cast<std::size_t>(kind)) +
                               " would pass the largest possible number, " +
                               std::to_string(std::numeric_limits<std::int64_t>::max()) + ".");
  }
  return sum;
}

void TemplateCounters::Reset() {
  counters_.fill(1);
  counters_[kLastBates] = 2;
  file_name_.clear();
}

void TemplateCounters::StartDocument(std::string_view path, std::int64_t first_bates,
                                     std::int32_t page_count, std::int64_t document_number) {
  // Example: first 100 with 3 pages gives last 102. It is computed before any counter changes, so
  // an overflow leaves them all as they were.
  const std::int64_t last = CounterSum(kLastBates, first_bates, std::int64_t{page_count} - 1);
  counters_[kPageNumber] = 1;
  counters_[kPageCount] = page_count;
  counters_[kDocNumber] = document_number;
  counters_[kBatesNumber] = first_bates;
  counters_[kFirstBates] = first_bates;
  counters_[kLastBates] = last;
  file_name_ = FileNameOf(path);
}

void TemplateCounters::AdvancePage() {
  // Both sums are taken before either is stored, so a throw cannot leave the Bates and page
  // numbers out of step.
  const std::int64_t bates = CounterSum(kBatesNumber, counters_[kBatesNumber], 1);
  const std::int64_t page = CounterSum(kPageNumber, counters_[kPageNumber], 1);
  counters_[kBatesNumber] = bates;
  counters_[kPageNumber] = page;
}

void TemplateCounters::AdvanceDocument() {
  counters_[kDocNumber] = CounterSum(kDocNumber, counters_[kDocNumber], 1);
}

}  // namespace deskmill
