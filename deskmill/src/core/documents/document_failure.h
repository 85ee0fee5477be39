#pragma once

#include <string>
#include <vector>

namespace deskmill {

class ProgressReporter;

// The kind of document a file holds by its first bytes, or its name promises by its
// extension.
enum class DocumentKind { kUnknown, kPdf, kTiff, kJpeg };

DocumentKind KindByName(const std::wstring& path);
// kUnknown also for a file that cannot be read; `bytes` are the file's first ones.
DocumentKind KindByContent(std::string_view bytes);
// By the first bytes of the file at `path`; kUnknown when it is no regular file or
// cannot be read.
DocumentKind KindOfFile(const std::wstring& path);

// Called inside the handler of a document's failed check, which caught a
// DesktopException: tells the user the true reason (not found, not the kind its name
// says, damaged, a stopped server...), as far as a look at the file shows it, and asks
// whether to go on; false when cancelled. Given `missing`, a document that is not there
// is not asked about but added to it, to be asked about with the others that are not
// (AskAboutMissing); true then.
bool AskAfterFailure(ProgressReporter& reporter, const std::wstring& path,
                     std::vector<std::wstring>* missing = nullptr);

// One question for all the documents that were not found (a list whose folder was
// renamed misses them all), naming the first of them; false when cancelled.
bool AskAboutMissing(ProgressReporter& reporter, const std::vector<std::wstring>& paths);

}  // namespace deskmill
