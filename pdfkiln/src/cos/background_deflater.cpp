#include "pdfkiln/src/cos/background_deflater.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "pdfkiln/src/cos/processors.h"

namespace pdfkiln::cos {
namespace {

// A compressing thread is woken once this many inputs wait, not for each: waking a
// sleeping thread costs more than compressing one page's content.
constexpr std::size_t kInputsPerWake = 16;

// Where the count is unknown, another processor is taken to be at hand. A walk over pages
// of text that leaves their decoding to other threads makes new streams faster than one
// thread compresses them: a second one is started where a third processor is at hand.
std::size_t worker_count(std::size_t processors) {
  if (processors == 0) return 1;
  return std::min<std::size_t>(processors - 1, 2);
}

}  // namespace

BackgroundDeflater::BackgroundDeflater()
    : worker_count_(worker_count(processors_at_hand())) {}

BackgroundDeflater::~BackgroundDeflater() { stop_workers(); }

void BackgroundDeflater::add(IndirectId id, std::span<const std::uint8_t> input) {
  Job job{id, std::vector<std::uint8_t>(input.begin(), input.end()),
          std::vector<std::uint8_t>(Deflater::room_for(input.size()))};
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    wake = jobs_.size() - next_ >= kInputsPerWake;
  }
  if (workers_.empty()) {
    start_workers();
  } else if (wake) {
    work_.notify_one();
  }
}

void BackgroundDeflater::take_finished(const Take& take) {
  std::size_t count = 0;
  {
    const std::lock_guard lock(mutex_);
    count = finished_at_front();
  }
  hand_over(count, take);
}

void BackgroundDeflater::finish(const Take& take) {
  compress_jobs(own_deflater_, true);
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return finished_at_front() == jobs_.size(); });
  }
  stop_workers();
  hand_over(jobs_.size(), take);
}

void BackgroundDeflater::compress_jobs(Deflater& deflater, bool until_drained) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!until_drained) work_.wait(lock, [&] { return stopping_ || next_ < jobs_.size(); });
    if (stopping_ || next_ == jobs_.size()) return;
    // Stays where it lies: only finished jobs are dropped, from the front.
    Job& job = jobs_[next_++];
    lock.unlock();
    auto status = deflater.compress_into(job.input, job.output);
    lock.lock();
    job.status = std::move(status);
    job.done = true;
    finished_.notify_one();
  }
}

void BackgroundDeflater::start_workers() {
  stopping_ = false;
  try {
    for (std::size_t i = 0; i < worker_count_; ++i) {
      workers_.emplace_back([this] {
        Deflater deflater;
        compress_jobs(deflater, false);
      });
    }
  } catch (const std::system_error&) {
    // No thread (or no more) to be had: finish() compresses what is left on the caller's.
  }
}

void BackgroundDeflater::stop_workers() {
  if (workers_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  workers_.clear();
}

void BackgroundDeflater::hand_over(std::size_t count, const Take& take) {
  for (std::size_t i = 0; i < count; ++i) {
    Job job{};
    {
      const std::lock_guard lock(mutex_);
      job = std::move(jobs_.front());
      jobs_.pop_front();
      --next_;
    }
    if (job.status.ok()) {
      take(job.id, job.input, std::move(job.output));
    } else {
      take(job.id, job.input, std::move(job.status).error());
    }
  }
}

std::size_t BackgroundDeflater::finished_at_front() const {
  std::size_t count = 0;
  while (count < jobs_.size() && jobs_[count].done) ++count;
  return count;
}

}  // namespace pdfkiln::cos
