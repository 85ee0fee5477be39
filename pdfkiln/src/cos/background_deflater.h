#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "pdfkiln/src/cos/deflate.h"
#include "pdfkiln/src/cos/object.h"
#include "support/src/result.h"

namespace pdfkiln::cos {

// Compresses many small inputs in a row (a long document's new content streams, one per
// page) on threads of their own (two where processors allow), so that their maker goes
// on with the next page meanwhile: compressing was a third of stamping a page. Every output is exactly what
// Deflater gives for its input. Each input carries the id of the stream it is for;
// outputs come back in the order their inputs went in.
//
// One thread adds, takes and finishes; the compressing threads only ever see the
// inputs. Compressing threads that cannot be started leave the work to finish().
// Where the process may run on one processor only, a second thread would only take
// turns with the first: behind() is then false, and the caller compresses each input
// at once with compress_here() instead. So it is for a document's first
// kInputsBeforeAThread inputs: starting the thread and handing inputs across cost more
// than compressing a short document's pages (a 100-page stamp took 15% longer in time
// and CPU with the thread than without). Where more are expected, they go behind from
// the first: compressing the first ones here was a quarter of a 1,000-page stamp.
class BackgroundDeflater {
 public:
  // Given each finished input: its stream's id, the input itself and its compressed bytes.
  using Take = std::function<void(IndirectId id, std::span<const std::uint8_t> input,
                                  support::IoResult<std::vector<std::uint8_t>> output)>;

  BackgroundDeflater();
  // Drops what is still queued and waits for the input under way.
  ~BackgroundDeflater();
  BackgroundDeflater(const BackgroundDeflater&) = delete;
  BackgroundDeflater& operator=(const BackgroundDeflater&) = delete;

  static constexpr std::size_t kInputsBeforeAThread = 256;

  // Tells how many inputs are to come, as far as the caller knows.
  void expect(std::uint64_t inputs) { many_expected_ = inputs >= kInputsBeforeAThread; }
  // Whether the next input goes to add(), not to compress_here().
  bool behind() const {
    return worker_count_ > 0 && (many_expected_ || compressed_here_ >= kInputsBeforeAThread);
  }
  support::IoResult<std::vector<std::uint8_t>> compress_here(std::span<const std::uint8_t> input) {
    ++compressed_here_;
    return own_deflater_.compress(input);
  }

  // Queues a copy of `input`; returns without waiting for any compression.
  void add(IndirectId id, std::span<const std::uint8_t> input);
  // Hands over the outputs finished so far that no earlier one is still waiting for;
  // never waits.
  void take_finished(const Take& take);
  // Compresses what is left, on this thread too, and hands over every output; the
  // compressing threads then end, and a later add starts others.
  void finish(const Take& take);

 private:
  struct Job {
    IndirectId id;
    std::vector<std::uint8_t> input;
    // Made by the adding thread, so that the compressed bytes lie in its memory.
    std::vector<std::uint8_t> output;
    support::IoResult<void> status = {};
    bool done = false;
  };

  // Compresses jobs until none is left to start, and then, unless `until_drained`, waits
  // for more until told to stop.
  void compress_jobs(Deflater& deflater, bool until_drained);
  void start_workers();
  void stop_workers();
  // Hands over the first `count` jobs, which are finished, each dropped as it goes.
  void hand_over(std::size_t count, const Take& take);
  std::size_t finished_at_front() const;  // with mutex_ held

  std::size_t compressed_here_ = 0;
  bool many_expected_ = false;

  std::mutex mutex_;
  std::condition_variable work_;      // jobs to start, or stop
  std::condition_variable finished_;  // a job done
  // Jobs are added at the back and dropped from the front, which keeps every other job
  // where it lies while the worker compresses it.
  std::deque<Job> jobs_;
  std::size_t next_ = 0;  // the first job not yet started
  bool stopping_ = false;
  const std::size_t worker_count_;  // none where no other processor is at hand
  Deflater own_deflater_;  // for the inputs this thread compresses itself
  std::vector<std::jthread> workers_;
};

}  // namespace pdfkiln::cos
