/*
 * Ends a server lease, releasing a trusted server to the pool or restarting an untrusted one, and
 * turns any restart failure into a log line so that no exception leaves.
 */
#include "deskmill/src/core/pool/lease_end.h"

#include <exception>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill {
namespace {

// One log line per failed replacement, the reason in parentheses after the fixed sentence.
void TellNotReplaced(ProgressReporter& reporter, std::string_view why) {
  reporter.Log(Utf8ToWide("A stamping server could not be started to replace one; the work goes on without it. (" +
                          std::string(why) + ")"));
}

}  // namespace

void EndLease(ServerLeases& leases, std::uint64_t lease, bool trusted, ProgressReporter& reporter) {
  if (trusted) {
    leases.release(lease);
    return;
  }
  // Both catches log and return; a cancel, which words as none, leaves empty parentheses.
  try {
    leases.restart(lease);
  } catch (const DesktopException& failure) {
    TellNotReplaced(reporter, failure.what());
  } catch (...) {
    // A lease also ends as its record goes while a failure unwinds: nothing may leave here.
    TellNotReplaced(reporter, PlainEscapedFailure(std::current_exception()).value_or(""));
  }
}

}  // namespace deskmill
