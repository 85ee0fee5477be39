#pragma once

// A server's answer that holds an Error becomes the desktop program's exception for it.

#include <string>
#include <string_view>
#include <utility>

#include "protocol/src/numbrell.pb.h"

namespace deskmill {

// The server's Error as it came, kept with the exception thrown for it, so that the
// words shown to the user can follow its code and notes.
class ServerErrorAnswer {
 public:
  explicit ServerErrorAnswer(numbrell::Error error) : error_(std::move(error)) {}
  virtual ~ServerErrorAnswer() = default;
  const numbrell::Error& error() const { return error_; }

 private:
  numbrell::Error error_;
};

// The exception of a code, caught as `Failure` wherever it was caught before.
template <class Failure>
class AnsweredFailure final : public Failure, public ServerErrorAnswer {
 public:
  template <class... Text>
  explicit AnsweredFailure(const numbrell::Error& error, Text&&... text)
      : Failure(std::forward<Text>(text)...), ServerErrorAnswer(error) {}
};

// A note the server always sends with its code; an absent one reads as empty, so that
// the answer still becomes the exception of its code.
std::string ErrorNote(const numbrell::Error& error, std::string_view key);

// The text alone when the error has no "message" note; else the text, "\r\n" and the note.
std::string NoteSuffix(const std::string& text, const numbrell::Error& error);

// Throws the exception for the response's Error; returns when it holds none, or an
// Error with a code this program does not know.
void MapServerError(const numbrell::ResponseWrapper& response);

}  // namespace deskmill
