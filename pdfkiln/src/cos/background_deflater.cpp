#include "pdfkiln/src/cos/background_deflater.h"

#include <sched.h>

#include <system_error>
#include <utility>

namespace pdfkiln::cos {
namespace {

// The compressing thread is woken once this many inputs wait, not for each: waking a
// sleeping thread costs more than compressing one page's content.
constexpr std::size_t kInputsPerWake = 16;

// Whether a thread of this process may run on another processor beside this one.
bool another_processor_at_hand() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
}

}  // namespace

BackgroundDeflater::BackgroundDeflater() : behind_(another_processor_at_hand()) {}

BackgroundDeflater::~BackgroundDeflater() { stop_worker(); }

void BackgroundDeflater::add(IndirectId id, std::span<const std::uint8_t> input) {
  Job job{id, std::vector<std::uint8_t>(input.begin(), input.end()),
          std::vector<std::uint8_t>(Deflater::room_for(input.size()))};
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    wake = jobs_.size() - next_ >= kInputsPerWake;
  }
  if (!worker_.joinable()) {
    start_worker();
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
  stop_worker();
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

void BackgroundDeflater::start_worker() {
  stopping_ = false;
  try {
    worker_ = std::jthread([this] {
      Deflater deflater;
      compress_jobs(deflater, false);
    });
  } catch (const std::system_error&) {
    // No thread to be had: finish() compresses everything on the caller's.
  }
}

void BackgroundDeflater::stop_worker() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  worker_.join();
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
