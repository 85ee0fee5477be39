#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pagemillcore::answers {

// A request that the server turns down by its own judgement, as opposed to a failure
// that came up from the file system or the PDF library. The kind is what the client is
// told; the words, when there are any, go with it.
class Refusal {
 public:
  enum class Kind {
    Corrupt,
    Encrypted,
    Internal,
    UnknownFileFormat,
    NoSuchUri,
    Unimplemented,
    BadRequest,
    NoUndoHistory,
    NoPendingSave,
    OtherIoError,
  };

  explicit Refusal(Kind kind) : kind_(kind) {}
  // The words of a BadRequest explain it, those of an Unimplemented name the feature,
  // those of a NoSuchUri are the uri; any other kind's are its message.
  Refusal(Kind kind, std::string words) : kind_(kind), words_(std::move(words)) {}

  Kind kind() const { return kind_; }
  const std::optional<std::string>& words() const { return words_; }

 private:
  Kind kind_;
  std::optional<std::string> words_;
};

// The text of a refusal as the root of an error chain: its answer in the protocol's text
// format on one line ("error_code: UnknownFileFormat"), as the client would read it.
// Defined with the answers themselves.
std::string describe_error(const Refusal& refusal);

}  // namespace pagemillcore::answers
