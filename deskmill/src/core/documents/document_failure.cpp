/*
 * Classifies documents by extension and by first bytes, and turns a failed page-count check into
 * one question to the user. AskAfterFailure rethrows the active exception to learn its type. For a
 * DesktopException it looks at the file itself and reports the most specific cause it can see:
 * missing, unreadable, not a regular file, of unknown or mismatched kind, and only then the
 * server's own error. Missing documents can be gathered and asked about together through
 * AskAboutMissing.
 */
#include "deskmill/src/core/documents/document_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/documents/page_count_limit.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/unique_fd.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

// A PDF may carry a few bytes of junk before its header; readers look this far.
constexpr std::size_t kHeaderWindow = 1024;
constexpr wchar_t kReplacementCharacter = 0xFFFD;
// The missing documents named in their question; a renamed folder may miss thousands.
constexpr std::size_t kMissingNamed = 10;

// Gives the words used in the questions; kUnknown and any unlisted value fall through to the
// general phrase.
std::string_view KindInWords(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kPdf: return "a PDF document";
    case DocumentKind::kTiff: return "a TIFF image";
    case DocumentKind::kJpeg: return "a JPEG image";
    case DocumentKind::kUnknown: break;
  }
  return "a document";
}

// What a look at the file says, when it says more than the server's answer.
struct LocalLook {
  std::optional<int> error_number;  // the file could not be found or read
  // Stays true unless fstat fails or reports something other than a regular file.
  bool regular = true;
  DocumentKind content = DocumentKind::kUnknown;
};

LocalLook LookAt(const std::wstring& path) {
  LocalLook look;
  const std::string utf8 = WideToUtf8(path);
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  const platform::UniqueFd descriptor(::open(utf8.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (descriptor.get() < 0) {
    look.error_number = errno;
    return look;
  }
  struct stat status {};
  // A failing fstat is counted as "not a regular file" rather than as an error number.
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    look.regular = false;
    return look;
  }
  std::array<char, kHeaderWindow> bytes{};
  // A single read of at most kHeaderWindow bytes. An empty file reads zero bytes and gives
  // kUnknown.
  const ssize_t got = ::read(descriptor.get(), bytes.data(), bytes.size());
  if (got < 0) {
    look.error_number = errno;
    return look;
  }
  look.content = KindByContent(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
  return look;
}

}  // namespace

// A file that cannot be opened or read, or is not regular, leaves content at kUnknown.
DocumentKind KindOfFile(const std::wstring& path) { return LookAt(path).content; }

namespace {

// The server's note after its fixed text ("The file is corrupt.\r\n<note>"), as one more
// sentence.
std::string DetailOf(const std::exception& error) {
  const std::string_view text = error.what();
  // Example: "The file is corrupt.\r\nNo trailer" gives " No trailer". A text with no CR LF gives
  // an empty detail.
  const std::size_t line = text.find("\r\n");
  return line == std::string_view::npos ? std::string() : " " + std::string(text.substr(line + 2));
}

}  // namespace

DocumentKind KindByName(const std::wstring& path) {
  // A name without a sought extension gives kUnknown.
  const std::optional<support::DocumentFormat> format = SoughtFormatByName(path);
  if (!format) return DocumentKind::kUnknown;
  switch (*format) {
    case support::DocumentFormat::Pdf: return DocumentKind::kPdf;
    case support::DocumentFormat::Tiff: return DocumentKind::kTiff;
    case support::DocumentFormat::Jpeg: return DocumentKind::kJpeg;
  }
  return DocumentKind::kUnknown;
}

DocumentKind KindByContent(std::string_view bytes) {
  // The two TIFF headers are the little-endian and big-endian byte orders. Both they and the JPEG
  // marker must start at the first byte.
  if (bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4)))
    return DocumentKind::kTiff;
  if (bytes.starts_with("\xFF\xD8\xFF")) return DocumentKind::kJpeg;
  // Unlike the image signatures, "%PDF-" may start anywhere within the first kHeaderWindow bytes.
  if (bytes.substr(0, kHeaderWindow).find("%PDF-") != std::string_view::npos) return DocumentKind::kPdf;
  return DocumentKind::kUnknown;
}

bool AskAboutMissing(ProgressReporter& reporter, const std::vector<std::wstring>& paths) {
  // A single path gets its own question, which names just that path.
  if (paths.size() == 1) return reporter.Ask(StringId::DocumentNotFound, {std::wstring_view(paths.front())});
  std::wstring names;
  // Example: for 13 paths, the first 10 are named one per line, followed by "and 3 more".
  for (std::size_t i = 0; i < paths.size() && i < kMissingNamed; ++i) names += paths[i] + L"\r\n";
  if (paths.size() > kMissingNamed) names += L"and " + std::to_wstring(paths.size() - kMissingNamed) + L" more\r\n";
  const std::string count = std::to_string(paths.size());
  return reporter.Ask(StringId::DocumentsNotFound, {std::string_view(count), std::wstring_view(names)});
}

// Must be called from inside a catch block, because the bare throw below rethrows the exception
// being handled.
bool AskAfterFailure(ProgressReporter& reporter, const std::wstring& path, std::vector<std::wstring>* missing) {
  support::log_info("deskmill::check", "the check of {} failed; the user is asked", WideToUtf8(ShownPath(path)));
  const std::wstring_view shown = path;
  // An empty path is asked about before the rethrow, so its question takes the place of any
  // exception-specific one.
  if (path.empty()) return reporter.Ask(StringId::DocumentWithoutName, {});
  try {
    throw;
  } catch (const ImpossiblePageCountException& impossible) {
    return reporter.Ask(StringId::ImpossiblePageCount, {std::wstring_view(ShownPath(path)),
                                                        std::string_view(std::to_string(impossible.count())),
                                                        std::string_view(DescribeLimit(impossible.limit()))});
  } catch (const FileEncryptedException&) {
    return reporter.Ask(StringId::FileEncrypted, {shown});
  } catch (const ControlCharacterNameException&) {
    return reporter.Ask(StringId::DocumentNameHoldsControl, {std::wstring_view(ShownPath(path))});
  } catch (const DesktopException&) {
    // For any other DesktopException, the file is opened and read, and the first local cause
    // found, in the order below, decides the question.
    const LocalLook look = LookAt(path);
    // ENOTDIR covers a path that passes through a component which is not a folder.
    if (look.error_number == ENOENT || look.error_number == ENOTDIR) {
      // A name that is no UTF-8 reached the program with its bad bytes replaced.
      if (path.find(kReplacementCharacter) != std::wstring::npos)
        return reporter.Ask(StringId::DocumentNameNotText, {shown});
      // Without a collector, the single-path question is asked at once.
      if (!missing) return AskAboutMissing(reporter, {path});
      missing->push_back(path);
      // A gathered document returns true, so the caller goes on and the missing ones are asked
      // about together later.
      return true;
    }
    if (look.error_number) {
      // The reason is the errno text, for example "Permission denied" for EACCES.
      const std::string reason = std::generic_category().message(*look.error_number);
      return reporter.Ask(StringId::DocumentUnreadable, {shown, std::string_view(reason)});
    }
    if (!look.regular) return reporter.Ask(StringId::DocumentNotAFile, {shown});
    if (look.content == DocumentKind::kUnknown) return reporter.Ask(StringId::DocumentUnknownKind, {shown});
    // An extension that promises a different kind than the bytes show gets the mismatch question;
    // an unknown extension never counts as a mismatch.
    const DocumentKind named = KindByName(path);
    if (named != DocumentKind::kUnknown && named != look.content)
      return reporter.Ask(StringId::DocumentKindMismatch, {shown, KindInWords(named), KindInWords(look.content)});
    // Only when the file looks sound is the server's exception type itself consulted, through a
    // second rethrow.
    try {
      throw;
    } catch (const IoException&) {
      return reporter.Ask(StringId::ServerStoppedChecking, {shown});
    } catch (const UnreadableDocumentException& damaged) {
      // The server's detail line, if any, follows the kind named by the file's bytes, not by its
      // extension.
      const std::string detail = DetailOf(damaged);
      return reporter.Ask(StringId::DocumentDamaged, {shown, KindInWords(look.content), std::string_view(detail)});
    } catch (const DesktopException& other) {
      // Any other DesktopException is shown as its plain failure text.
      return reporter.Ask(StringId::ErrorText, {std::string_view(PlainFailure(other))});
    }
  }
}

}  // namespace deskmill
