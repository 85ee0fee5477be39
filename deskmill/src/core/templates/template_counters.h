#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {

// What a template code stands for. The kinds 0 to 7 also index the counter that the
// code renders; 8 does not occur.
enum TemplateKind : int {
  kBatesNumber = 0,
  kBatesCount = 1,
  kDocNumber = 2,
  kDocCount = 3,
  kPageNumber = 4,
  kPageCount = 5,
  kFirstBates = 6,
  kLastBates = 7,
  kFileNameCode = 9,
  kNoBatesNumber = 10,
};
inline constexpr int kCounterCount = 8;

// Thrown when a counter would leave the signed 64-bit range: a Bates number must never
// wrap around into a negative one.
class CounterOverflowError : public DesktopError<ErrorKind::kRefused> {
 public:
  using DesktopError::DesktopError;
};

// value + step for the counter of `kind`, or CounterOverflowError naming that counter.
std::int64_t CounterSum(int kind, std::int64_t value, std::int64_t step);

// The running numbers and the file name from which templates are rendered, page after
// page and document after document.
class TemplateCounters {
 public:
  TemplateCounters() { Reset(); }

  void Reset();
  // A new document: its first page gets `first_bates`; `path` is UTF-8.
  void StartDocument(std::string_view path, std::int64_t first_bates, std::int32_t page_count,
                     std::int64_t document_number);
  void AdvancePage();
  void AdvanceDocument();

  std::int64_t Get(int kind) const { return counters_.at(static_cast<std::size_t>(kind)); }
  void Set(int kind, std::int64_t value) { counters_.at(static_cast<std::size_t>(kind)) = value; }

  const std::string& fileName() const { return file_name_; }
  void SetFileName(std::string name) { file_name_ = std::move(name); }

 private:
  std::array<std::int64_t, kCounterCount> counters_{};
  std::string file_name_;
};

}  // namespace deskmill
