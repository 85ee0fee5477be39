#pragma once

#include "deskmill/src/core/progress/progress_sink.h"

namespace deskmill {

// The body of a worker that shows its progress in a modal dialog of its own (a document
// check, a label sheet). The dialog starts it on a thread of its own when it opens and
// closes once it has returned.
class CProgressThread {
 public:
  virtual ~CProgressThread() = default;
  // Runs on the worker's thread; reaches the dialog only through `sink`.
  virtual void Run(ProgressSink& sink) = 0;
};

}  // namespace deskmill
