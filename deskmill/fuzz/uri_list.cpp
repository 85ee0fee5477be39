// Reads arbitrary bytes as a dropped or pasted file list. Every path taken is absolute,
// holds no NUL, no "." or ".." step and no empty step, and comes back unchanged through
// the list that the program itself offers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deskmill/src/core/documents/file_uri_list.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsPlainPath(const std::wstring& path) {
  if (!path.starts_with(L'/') || path.find(L'\0') != std::wstring::npos) return false;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = path.find(L'/', start);
    const std::wstring step = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (step.empty() || step == L"." || step == L"..") return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const deskmill::FileListPaths& list : {deskmill::ParseUriList(text), deskmill::ParseGnomeCopiedFiles(text)}) {
    for (const std::wstring& path : list.paths) Require(IsPlainPath(path));
    const deskmill::FileListPaths again = deskmill::ParseUriList(deskmill::FormatUriList(list.paths));
    Require(again.paths == list.paths && again.refused.empty());
  }
  return 0;
}
