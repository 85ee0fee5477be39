/*
 * Tests that EndLease keeps the failure of a replacement server from going further.
 * FailingRestarts is a pool whose members do nothing except restart, which rethrows the exception
 * it was built with. For each kind of failure, EndLease must not throw, and after the reporter is
 * flushed the sink must show one log line. That line wraps the plain wording of the failure in the
 * "could not be started to replace one" sentence.
 */
#include "deskmill/src/core/pool/lease_end.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_sink.h"

namespace deskmill {
namespace {

// A pool whose replacement server fails to start as it is told.
class FailingRestarts : public ServerLeases {
 public:
  explicit FailingRestarts(std::exception_ptr failure) : failure_(std::move(failure)) {}
  std::uint64_t acquire() override { return 0; }
  void send(const numbrell::RequestWrapper&, std::uint64_t, bool, const platform::Event*) override {}
  void receive(numbrell::ResponseWrapper&, std::uint64_t, const platform::Event*) override {}
  std::uint64_t awaitAnswer(std::span<const std::uint64_t>, bool, const platform::Event*, int) override { return 0; }
  void release(std::uint64_t) override {}
  // The only member with an effect: it rethrows the stored failure every time, whatever lease is
  // named.
  void restart(std::uint64_t) override { std::rethrow_exception(failure_); }

 private:
  std::exception_ptr failure_;
};

// A lease also ends while a failure unwinds, so whatever stops its replacement is told
// in the log and goes no further.
TEST(EndLease, AReplacementThatCannotStartIsLoggedWhateverStoppedIt) {
  // Each case's logged text is this prefix, then the failure's plain wording, then ")\r\n". A
  // WhatException keeps its own text, bad_alloc becomes the memory sentence, and any other
  // exception becomes the unexpected-failure sentence with its what() in brackets.
  const std::string not_replaced = "A stamping server could not be started to replace one; the work goes on without it. (";
  const struct {
    const char* name;
    std::exception_ptr failure;
    std::string logged;
  } cases[] = {
      {"the program's own", std::make_exception_ptr(WhatException("Could not find pagemill.")),
       not_replaced + "Could not find pagemill.)\r\n"},
      {"memory", std::make_exception_ptr(std::bad_alloc()),
       not_replaced + "The computer ran short of memory. Close other programs, then try again.)\r\n"},
      {"a fault", std::make_exception_ptr(std::logic_error("no thread")),
       not_replaced + "Numbrell stopped what it was doing after a failure it did not expect. Try again; if it fails "
                      "again, restart Numbrell. (no thread))\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingSink sink;
    ProgressReporter reporter(sink, false);
    FailingRestarts leases(c.failure);
    // Lease 7 is ended with trusted false.
    EXPECT_NO_THROW(EndLease(leases, 7, /*trusted=*/false, reporter));
    // The shown text is read only after Flush.
    reporter.Flush();
    EXPECT_EQ(sink.shownText(), Utf8ToWide(c.logged));
  }
}

}  // namespace
}  // namespace deskmill
