#include "deskmill/src/core/documents/document_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <set>
#include <utility>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/same_file.h"

namespace deskmill {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::wstring& path) { return fs::path(WideToUtf8(path)); }

std::optional<platform::FileIdentity> IdentityOfFolder(const std::wstring& path) {
  struct stat info {};
  if (::stat(WideToUtf8(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return platform::identity_of(info);
}

struct FolderEntry {
  std::wstring name;
  bool is_folder;
};

// Names without regard to the case of A to Z, then by code point, so that names
// differing only in case keep one order too.
bool InNameOrder(const FolderEntry& a, const FolderEntry& b) {
  const std::wstring lower_a = AsciiLowered(a.name);
  const std::wstring lower_b = AsciiLowered(b.name);
  return lower_a != lower_b ? lower_a < lower_b : a.name < b.name;
}

class FolderSearch {
 public:
  FolderSearch(ProgressReporter& reporter, std::vector<std::wstring>& documents)
      : reporter_(reporter), documents_(documents) {}

  void Queue(const std::wstring& folder) {
    const std::optional<platform::FileIdentity> identity = IdentityOfFolder(folder);
    if (identity && seen_.insert(*identity).second) folders_.push_back(folder);
  }

  // False when cancelled.
  bool Run() {
    while (!folders_.empty()) {
      if (reporter_.IsCanceled()) return false;
      const std::wstring folder = std::move(folders_.front());
      folders_.pop_front();
      reporter_.LogString(StringId::Searching, {std::wstring_view(folder)});
      reporter_.Step();
      if (!SearchFolder(folder)) return false;
    }
    return true;
  }

 private:
  bool SearchFolder(const std::wstring& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator listing(ToPath(folder), error);
    if (error) return true;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
      if (reporter_.IsCanceled()) return false;
      std::error_code type_error;
      entries.push_back({Utf8ToWide(listing->path().filename().string()), listing->is_directory(type_error)});
    }
    // The file system lists a folder in an order of its own (hash order on ext4); the
    // documents are numbered in the order they enter the list, so they enter by name.
    std::ranges::sort(entries, InNameOrder);
    for (const FolderEntry& entry : entries) {
      const std::wstring path = folder + L"/" + entry.name;
      if (entry.is_folder)
        Queue(path);
      else if (HasDocumentExtension(path))
        documents_.push_back(path);
    }
    return true;
  }

  ProgressReporter& reporter_;
  std::vector<std::wstring>& documents_;
  std::deque<std::wstring> folders_;
  // Every name and link of a folder share its identity: each is searched once.
  std::set<platform::FileIdentity> seen_;
};

}  // namespace

bool HasDocumentExtension(std::wstring_view name) { return SoughtFormatByName(name).has_value(); }

std::optional<std::vector<std::wstring>> ExpandFolders(ProgressReporter& reporter,
                                                       const std::vector<std::wstring>& inputs) {
  reporter.SetRange(0, 10);
  std::vector<std::wstring> documents;
  FolderSearch search(reporter, documents);
  for (const std::wstring& input : inputs) {
    if (reporter.IsCanceled()) return std::nullopt;
    if (IdentityOfFolder(input))
      search.Queue(input);
    else
      documents.push_back(input);
  }
  if (!search.Run()) return std::nullopt;
  return documents;
}

}  // namespace deskmill
