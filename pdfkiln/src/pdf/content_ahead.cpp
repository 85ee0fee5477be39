#include "pdfkiln/src/pdf/content_ahead.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "pdfkiln/src/cos/merge.h"
#include "pdfkiln/src/cos/processors.h"
#include "pdfkiln/src/pdf/content_raw.h"
#include "pdfkiln/src/pdf/page_tree.h"

namespace pdfkiln::pdf {
namespace {

// How far handing out runs ahead of the walk: jobs, and raw bytes queued.
constexpr std::size_t kMostJobs = 64;
constexpr std::uint64_t kMostQueuedRawBytes = std::uint64_t{8} << 20;
// Threads cost more to start than a few pages' content takes to read.
constexpr std::size_t kLeastStreams = 32;
// Beside the walk's thread and the compressing ones; more would only wait on the walk.
constexpr std::size_t kMostThreads = 2;

}  // namespace

ContentReadAhead::ContentReadAhead(std::vector<cos::IndirectId> streams, std::size_t threads)
    : streams_(std::move(streams)), thread_count_(threads) {}

ContentReadAhead::~ContentReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  threads_.clear();
}

std::optional<ContentEffect> ContentReadAhead::take(cos::Document& document, cos::IndirectId id) {
  hand_out(document);
  std::unique_lock lock(mutex_);
  const auto found = std::ranges::find_if(jobs_, [&](const Job& job) { return job.id == id && !job.taken; });
  if (found == jobs_.end()) return std::nullopt;
  const auto count = static_cast<std::size_t>(found - jobs_.begin()) + 1;
  Job& job = *found;
  // The walk never waits for a reading thread: on a busy machine one may get no
  // processor for a while. What none has finished the walk reads itself; the unstarted
  // jobs before it are passed over, and one under way is left to end on its own.
  std::optional<ContentEffect> effect;
  const bool done = job.done;
  if (done) effect = std::move(job.effect);
  for (std::size_t i = next_job_; i < count; ++i) jobs_[i].done = true;
  next_job_ = std::max(next_job_, count);
  for (std::size_t i = 0; i < count; ++i) jobs_[i].taken = true;
  if (!done) {
    lock.unlock();
    effect = read(job, raw_reader_);
    lock.lock();
  }
  std::size_t passed = 0;
  for (; passed < jobs_.size() && jobs_.front().taken && jobs_.front().done; ++passed) {
    queued_raw_bytes_ -= jobs_.front().raw.size();
    jobs_.pop_front();
  }
  next_job_ -= passed;
  return effect;
}

std::optional<ContentEffect> ContentReadAhead::read(const Job& job, cos::WholeDecoder& decoder) {
  const auto whole = decoder.decode(job.filters, job.raw, kMostDecoded);
  return whole ? std::optional(content_effect(*whole)) : std::nullopt;
}

void ContentReadAhead::hand_out(cos::Document& document) {
  // Refilled by halves, so that the reading threads are woken once a stretch of pages,
  // not for every page.
  if (jobs_.size() > kMostJobs / 2) return;
  bool added = false;
  while (next_stream_ < streams_.size() && jobs_.size() < kMostJobs && queued_raw_bytes_ < kMostQueuedRawBytes) {
    std::optional<Job> job = job_for(document, streams_[next_stream_++]);
    if (!job) continue;
    queued_raw_bytes_ += job->raw.size();
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(*job));
    added = true;
  }
  if (!added) return;
  if (threads_.empty()) start_threads();
  work_.notify_all();
}

void ContentReadAhead::start_threads() {
  try {
    for (std::size_t i = 0; i < thread_count_; ++i) threads_.emplace_back([this] { read_jobs(); });
  } catch (const std::system_error&) {
    if (!threads_.empty()) return;
    // No thread to be had: the walk reads every stream itself.
    const std::lock_guard lock(mutex_);
    jobs_.clear();
    queued_raw_bytes_ = 0;
    next_stream_ = streams_.size();
  }
}

std::optional<ContentReadAhead::Job> ContentReadAhead::job_for(cos::Document& document, cos::IndirectId id) {
  const auto object = document.get_object(id);
  const cos::Stream* stream = object.ok() ? object.value().as_stream() : nullptr;
  if (stream == nullptr || !decode_keys_direct(*stream)) return std::nullopt;
  cos::NullResolver no_lookups;
  auto filters = cos::read_filter_list(stream->dictionary, no_lookups);
  // Content without filters costs the walk less to scan than to hand across.
  if (!filters.ok() || filters.value().filters.empty()) return std::nullopt;
  const auto raw = read_whole_raw(document, *stream, cos::stream_length(stream->dictionary, no_lookups), raw_reader_);
  if (!raw) return std::nullopt;
  return Job{.id = id, .filters = std::move(filters).value(), .raw = cos::Bytes(raw->begin(), raw->end())};
}

void ContentReadAhead::read_jobs() {
  cos::WholeDecoder decoder;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || next_job_ < jobs_.size(); });
    if (stopping_) return;
    Job& job = jobs_[next_job_++];
    lock.unlock();
    std::optional<ContentEffect> effect = read(job, decoder);
    lock.lock();
    job.effect = std::move(effect);
    job.done = true;
  }
}

std::vector<cos::IndirectId> page_content_streams(cos::Document& document) {
  std::vector<cos::IndirectId> streams;
  std::unordered_set<cos::IndirectId, cos::IndirectIdHash> listed;
  const auto list = [&](const cos::Object& value) {
    if (const auto id = value.as_ref(); id && listed.insert(*id).second) streams.push_back(*id);
  };
  // A walk that fails fails the stamp too; the streams before it are read ahead all the same.
  (void)visit_catalog_pages(document, [&](cos::Document&, PageStack& stack) -> Result<void> {
    const cos::Object contents = page_attribute(stack, "Contents");
    if (const cos::Array* array = contents.as_array()) {
      std::ranges::for_each(*array, list);
    } else {
      list(contents);
    }
    return {};
  });
  return streams;
}

void read_content_ahead(cos::Document& document, ContentEffects& effects) {
  const std::size_t processors = cos::processors_at_hand();
  if (processors < 2) return;
  std::vector<cos::IndirectId> streams = page_content_streams(document);
  if (streams.size() < kLeastStreams) return;
  effects.ahead = std::make_unique<ContentReadAhead>(std::move(streams), std::min(processors - 1, kMostThreads));
}

}  // namespace pdfkiln::pdf
