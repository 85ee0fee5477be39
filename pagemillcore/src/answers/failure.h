#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pagemillcore/src/answers/refusal.h"
#include "support/src/error_chain.h"
#include "support/src/io_error.h"
#include "support/src/result.h"

namespace pagemillcore::answers {

// What a request handler gives instead of its response: an error chain whose root says
// what went wrong (a Refusal, an IoError, a PdfError or a text alone), and the road it
// came by, which decides how the client is told. A refusal is told by its words alone; a
// file-system error that the handler met itself by that error's text; a failure from
// further down by the texts of every layer it passed. A file-system error may come by
// either of the last two, so the root alone cannot tell them apart.
class HandlerFailure {
 public:
  enum class Road { Refusal, IoError, Chain };

  HandlerFailure(Refusal refusal)  // NOLINT(google-explicit-constructor): a handler refuses by returning one
      : HandlerFailure(support::ErrorChain(std::move(refusal)), Road::Refusal) {}
  static HandlerFailure of_io_error(support::IoError error) {
    return HandlerFailure(support::ErrorChain(std::move(error)), Road::IoError);
  }
  static HandlerFailure of_chain(support::ErrorChain chain) { return HandlerFailure(std::move(chain), Road::Chain); }

  // A note that the answer carries beside the failure's own: the path a document is
  // saved under when its rename failed after the save.
  void add_note(std::string key, std::string value) { added_notes_.emplace_back(std::move(key), std::move(value)); }

  Road road() const { return road_; }
  const support::ErrorChain& chain() const { return chain_; }
  const std::vector<std::pair<std::string, std::string>>& added_notes() const { return added_notes_; }

 private:
  HandlerFailure(support::ErrorChain chain, Road road) : chain_(std::move(chain)), road_(road) {}

  support::ErrorChain chain_;
  Road road_;
  std::vector<std::pair<std::string, std::string>> added_notes_;
};

// What every request handler returns: its response message or its failure.
template <class Response>
using HandlerResult = support::Result<Response, HandlerFailure>;

}  // namespace pagemillcore::answers
