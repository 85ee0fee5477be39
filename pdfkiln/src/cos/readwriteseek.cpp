/*
 * Keeps the box in one of three states: Empty, Full or Taken. Taking moves the file out and
 * records the taker, refill only accepts a Taken box, and replace and clear set the state
 * outright. Any misuse prints to stderr and aborts.
 */
#include "pdfkiln/src/cos/readwriteseek.h"

#include <cstdio>
#include <cstdlib>

namespace pdfkiln::cos {
namespace {

// A broken take-and-refill discipline is a bug in the library, not bad input.
[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

}  // namespace

ReadWriteSeekBox::ReadWriteSeekBox(std::unique_ptr<ReadWriteSeek> source) : state_(std::move(source)) {}

std::unique_ptr<ReadWriteSeek> ReadWriteSeekBox::take(TakerName taker) {
  // Dropping the shared blocks here, unlike in take_to_read, keeps a taker that may write from
  // leaving stale blocks for later reads.
  blocks_.clear();
  return take_to_read(taker);
}

std::unique_ptr<ReadWriteSeek> ReadWriteSeekBox::take_to_read(TakerName taker) {
  // Taken is checked first so that the message names the earlier taker.
  if (auto* taken = std::get_if<Taken>(&state_))
    stop("Attempted to take a ReadWriteSeekBox that was already taken by " + std::string(taken->taker.text()) + ".");
  if (is_empty()) stop("Attempted to take an Empty ReadWriteSeekBox.");
  auto source = std::move(std::get<std::unique_ptr<ReadWriteSeek>>(state_));
  state_ = Taken{taker};
  return source;
}

void ReadWriteSeekBox::refill(std::unique_ptr<ReadWriteSeek> source) {
  // A full box would lose its file and an empty one was never taken, so only Taken may be
  // refilled.
  if (is_full()) stop("Attempted to refill a ReadWriteSeeekBox that was already full.");
  if (is_empty()) stop("Attempted to refill a ReadWriteSeekBox that never was full.");
  state_ = std::move(source);
}

void ReadWriteSeekBox::replace(std::unique_ptr<ReadWriteSeek> source) {
  blocks_.clear();
  state_ = std::move(source);
}

void ReadWriteSeekBox::clear() {
  blocks_.clear();
  state_ = std::monostate{};
}

}  // namespace pdfkiln::cos
