#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/pdf/content_state.h"

namespace pdfkiln::pdf {

// Decodes and scans the content streams of the pages to come on threads of their own
// while the page walk works on the pages before them: on pages of text, decoding and
// scanning their content was over half of a stamp's time. Only streams the walk would
// decode whole go ahead (kept in the file, filtered, with the keys of the decode given
// directly), and an effect comes back only where the stream decodes whole within
// kMostDecoded; the walk reads every other stream itself, as before. So every effect is
// the one the walk would find, and the decode cap of the walk stands.
//
// The walk's thread hands out and takes, and reads a job itself where no reading thread
// has finished it by the time the walk needs it; the reading threads see only the raw
// bytes and filters of their jobs. Handing out stays a bounded stretch ahead of the walk, so
// that a long document's content never lies in memory all at once.
class ContentReadAhead {
 public:
  // Decoded content beyond this is left to the walk, so that each reading thread holds
  // no more than a few buffers of it.
  static constexpr std::uint64_t kMostDecoded = std::uint64_t{16} << 20;

  // `streams`: those the walk will read, in its order; `threads` reading threads, made
  // when the first job is handed out.
  ContentReadAhead(std::vector<cos::IndirectId> streams, std::size_t threads);
  // Drops what is still queued and waits for the jobs under way.
  ~ContentReadAhead();
  ContentReadAhead(const ContentReadAhead&) = delete;
  ContentReadAhead& operator=(const ContentReadAhead&) = delete;

  // The effect of stream `id` if it went ahead and decodes whole; none otherwise. First
  // hands out the streams to come, as far as the bounds allow; the jobs handed out
  // before `id`'s are dropped, the walk having passed them.
  std::optional<ContentEffect> take(cos::Document& document, cos::IndirectId id);

 private:
  struct Job {
    cos::IndirectId id;
    cos::FilterList filters;
    cos::Bytes raw;
    std::optional<ContentEffect> effect;
    bool done = false;   // read, or passed over
    bool taken = false;  // the walk has come to it or passed it
  };

  void hand_out(cos::Document& document);
  void start_threads();
  std::optional<Job> job_for(cos::Document& document, cos::IndirectId id);
  void read_jobs();
  // The job's effect, where its stream decodes whole within kMostDecoded.
  static std::optional<ContentEffect> read(const Job& job, cos::WholeDecoder& decoder);

  const std::vector<cos::IndirectId> streams_;
  std::size_t next_stream_ = 0;  // the first stream not yet looked at
  const std::size_t thread_count_;
  // The walk's own: it reads each stream's raw bytes, and decodes the streams the walk
  // reaches before any reading thread does.
  cos::WholeDecoder raw_reader_;
  std::uint64_t queued_raw_bytes_ = 0;

  std::mutex mutex_;
  std::condition_variable work_;  // a job to start, or stop
  // Jobs are added at the back and dropped from the front, which keeps every other job
  // where it lies while a reading thread works on it.
  std::deque<Job> jobs_;
  std::size_t next_job_ = 0;  // the first job not yet started
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

// The content streams named by the pages of the catalog's page tree, in the order a walk
// reads them, each once; those of the pages before a failure where the walk fails.
std::vector<cos::IndirectId> page_content_streams(cos::Document& document);

// Starts reading ahead of a walk over the catalog's pages where other processors are
// at hand and the pages name enough streams to repay starting threads.
void read_content_ahead(cos::Document& document, ContentEffects& effects);

}  // namespace pdfkiln::pdf
