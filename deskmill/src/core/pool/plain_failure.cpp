/*
 * Turns failures from stamping servers, connections and process starts into a sentence for the
 * user: what happened, what to do, and the technical detail in parentheses. PlainEscapedFailure
 * rethrows a captured exception to sort it by type and hands desktop failures to PlainFailure,
 * which tests for a server's answer, a missing server, a connection failure and a failed process
 * start in that order. A server's error is worded first from the system error number its message
 * names, then from its error code, and last by a general sentence.
 */
#include "deskmill/src/core/pool/plain_failure.h"

#include <cerrno>
#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/server_error_map.h"
#include "protocol/src/note_keys.h"

namespace deskmill {

using protocol::kExplanationNote;
using protocol::kFeatureNote;
using protocol::kMessageNote;
using protocol::kUriNote;

namespace {

// A failure's two sentences; an empty to_do is left out of the text.
struct Words {
  std::string happened;
  std::string to_do;
};

// Example: {"Its disk is full.", "Free some space on it, then try again."} with detail "x" gives
// "Its disk is full. Free some space on it, then try again. (x)"; an empty detail adds no
// parentheses.
std::string Told(const Words& words, std::string_view detail) {
  std::string text = words.happened;
  if (!words.to_do.empty()) text += " " + words.to_do;
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  return text;
}

// A server's chain of contexts, one per line, as one line: "save_changes() / ... /
// No space left on device (os error 28)".
std::string OneLine(std::string_view text) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Empty pieces, such as between the CR and LF of a pair, are skipped, so "a\r\nb" gives "a /
    // b".
    if (end > start) {
      if (!line.empty()) line += " / ";
      line += text.substr(start, end - start);
    }
    // Steps past the break just found; after the last piece end is text.size(), so the loop stops.
    start = end + 1;
  }
  return line;
}

// The system error number that the server's text names last, as "(os error 28)".
std::optional<int> ErrorNumberIn(std::string_view text) {
  constexpr std::string_view kMark = "(os error ";
  const std::size_t at = text.rfind(kMark);
  if (at == std::string_view::npos) return std::nullopt;
  const char* const digits = text.data() + at + kMark.size();
  int number = 0;
  const auto [end, error] = std::from_chars(digits, text.data() + text.size(), number);
  // No digits, a number too large for int, or no ")" right after the digits gives none: "(os error
  // 7)" gives 7, "(os error 7" gives none.
  if (error != std::errc() || end == text.data() + text.size() || *end != ')') return std::nullopt;
  return number;
}

Words NotFound() {
  return {"The file or its folder was not found: it was moved, renamed or deleted after it was listed.",
          "Add it again from where it is now."};
}

Words NotAllowed() {
  return {"The system does not let this program change the file or its folder.",
          "Make them writable for you, or copy the document to a folder of your own, then try again."};
}

Words DiskTrouble() {
  return {"Its disk reported a read or write error.", "Check the disk and its connection, then try again."};
}

// Only these named system errors have words; any other number gives none, and the caller goes on
// to the error code.
std::optional<Words> WordsForErrorNumber(int number) {
  switch (number) {
    case ENOSPC:
    case EDQUOT:
      return Words{"Its disk is full.", "Free some space on it, then try again."};
    case EACCES:
    case EPERM:
      return NotAllowed();
    case EROFS:
      return Words{"Its disk can be read but not written.",
                   "Copy the document to a disk that can be written, then try again."};
    case EEXIST:
      return Words{"A file with its new name is already in its folder.",
                   "Move or rename that file, or choose another name on the Rename page, then try again."};
    case ENOENT:
    case ENOTDIR:
      return NotFound();
    case EIO:
      return DiskTrouble();
    case ENAMETOOLONG:
      return Words{"Its new name or path is too long for its disk.",
                   "Choose a shorter name on the Rename page, or move the document to a shorter folder."};
    case ENOMEM:
    case EMFILE:
    case ENFILE:
      return Words{"The computer ran short of memory or open files.", "Close other programs, then try again."};
    default:
      return std::nullopt;
  }
}

// A sentence of the server's own without its final stop, to go inside one of ours.
std::string Clause(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // Example: "x. " becomes "x", so the caller's own "." ends the sentence once.
  return text;
}

std::string PlainServerError(const numbrell::Error& error) {
  // The message is read once: searched for a system error, and joined onto one line as the detail.
  const std::string message = ErrorNote(error, kMessageNote);
  const std::string detail = OneLine(message);
  // Where the server names a system error, that says best what happened.
  if (const std::optional<int> number = ErrorNumberIn(message))
    if (const std::optional<Words> words = WordsForErrorNumber(*number)) return Told(*words, detail);
  // Reached when the message names no system error, or one that has no words here.
  switch (static_cast<int>(error.error_code())) {
    case numbrell::Corrupt:
      return Told({"The file is damaged and cannot be read.",
                   "Repair it (a PDF printed to a new PDF often is) or use another copy, then add it again."},
                  detail);
    // This case and the two that quote a note below pass no detail; their note, stripped by
    // Clause, goes inside the sentence.
    case numbrell::Encrypted:
      return Told({"It is protected by a password or encryption, so it cannot be changed.",
                   "Save a copy without the protection and add that copy."},
                  {});
    case numbrell::Permission:
      return Told(NotAllowed(), detail);
    case numbrell::NotFound:
      return Told(NotFound(), detail);
    case numbrell::Device:
      return Told(DiskTrouble(), detail);
    case numbrell::UnknownFileFormat:
      return Told({"It is not a PDF, TIFF or JPEG file that this program can read.",
                   "Convert it to PDF, then add it again."},
                  detail);
    case numbrell::Unimplemented:
      return Told({"It uses something this program cannot stamp: " + Clause(ErrorNote(error, kFeatureNote)) + ".",
                   "Print it to a new PDF and add that copy."},
                  {});
    case numbrell::BadRequest:
      return Told({"The stamping server refused it: " + Clause(ErrorNote(error, kExplanationNote)) + ".",
                   "Change the stamp or the document, then try again."},
                  {});
    case numbrell::NoUndoHistory:
      return Told({"It carries no stamp of this program to remove.", {}}, {});
    // These carry the request's URI note as detail, not the message.
    case numbrell::NoSuchUri:
    case numbrell::NoPendingSave:
      return Told({"The stamping server did not understand the request: it may be of another version.",
                   "Install Numbrell again."},
                  OneLine(ErrorNote(error, kUriNote)));
    // An empty message falls through to the general sentence below.
    case numbrell::OtherIoError:
      // Without a system error the server words it for the user itself.
      if (!detail.empty()) return detail;
      break;
    default:
      break;
  }
  return Told({"The stamping server failed on it.", "Try again; if it fails again, the document may be damaged."},
              detail);
}

// Sorted by the error code the connection failure carries; what() is the detail in every case, and
// any other code is read as the server having stopped.
std::string PlainConnectionFailure(const IoException& failure) {
  switch (failure.code()) {
    case ETIMEDOUT:
      return Told({"No stamping server answered in time.", "Try again."}, failure.what());
    case EPROTO:
    case EBADMSG:
      return Told({"The stamping server's answer could not be read.", "Try again."}, failure.what());
    case EMSGSIZE:
      return Told({"The request for it is too large to send to a stamping server.", {}}, failure.what());
    default:
      return Told({"The stamping server stopped while working on it (it may have run out of memory or crashed).",
                   "Try again; if it stops again, the document may be too large or damaged."},
                  failure.what());
  }
}

}  // namespace

std::string PlainFailure(const std::exception& failure) {
  // The first type that matches returns; an exception of none of these types is shown by its own
  // what() text as it stands.
  if (const auto* answer = dynamic_cast<const ServerErrorAnswer*>(&failure)) return PlainServerError(answer->error());
  if (dynamic_cast<const NoServerLeftException*>(&failure) != nullptr)
    return Told({"No stamping server is running, and none could be started.",
                 "Look at the servers' log, pagemill.log in the program's data folder, then try again."},
                failure.what());
  if (const auto* connection = dynamic_cast<const IoException*>(&failure)) return PlainConnectionFailure(*connection);
  if (dynamic_cast<const hxl::CreatePipeFailedException*>(&failure) != nullptr ||
      dynamic_cast<const hxl::CreateProcessFailedException*>(&failure) != nullptr)
    return Told({"A stamping server could not be started.",
                 "Check that pagemill is installed and that the disk has room, then try again."},
                failure.what());
  return failure.what();
}

// Rethrowing is how the type inside an exception_ptr is learned; a user's cancel gives none, as it
// is no failure to word.
std::optional<std::string> PlainEscapedFailure(const std::exception_ptr& escaped) {
  const Words unexpected{"Numbrell stopped what it was doing after a failure it did not expect.",
                         "Try again; if it fails again, restart Numbrell."};
  try {
    std::rethrow_exception(escaped);
  } catch (const UserCanceledException&) {
    return std::nullopt;
  } catch (const DesktopException& failure) {
    return PlainFailure(failure);
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, from which std::bad_alloc derives, and given no detail.
    return Told({"The computer ran short of memory.", "Close other programs, then try again."}, {});
  } catch (const std::exception& failure) {
    return Told(unexpected, failure.what());
  } catch (...) {
    // An exception not derived from std::exception has no text, so only the general sentences are
    // told.
    return Told(unexpected, {});
  }
}

}  // namespace deskmill
