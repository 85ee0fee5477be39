/*
 * Waits on one lease's answer only as long as the deadline shared by all its calls allows.
 */
#include "deskmill/src/core/runs/answers_at_end.h"

#include <algorithm>
#include <array>

namespace deskmill {

bool AnswersAtEnd::Arrived(std::uint64_t lease) {
  // The time left is rounded up and floored at 0, so 0.2 ms left becomes 1 ms, and a passed
  // deadline gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until_ - Clock::now()).count();
  const std::array<std::uint64_t, 1> awaited = {lease};
  return leases_.awaitAnswer(awaited, false, nullptr, static_cast<int>(std::max<decltype(left)>(left, 0))) != 0;
}

}  // namespace deskmill
