/*
 * Creates uniquely named temporary files in the private temporary folder and removes them when
 * their objects go away. create first sweeps files matching this naming pattern, then draws random
 * names until one can be created.
 */
#include "pagemill/src/magick/temp_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/src/abandoned_files.h"
#include "platform/src/folders.h"
#include "support/src/random_text.h"

namespace pagemill::magick {

namespace {

constexpr std::string_view kPrefix = ".tmp";
constexpr std::size_t kRandomLength = 6;

// Only ".tmp" followed by exactly six lowercase letters or digits, such as ".tmpa1b2c3", is swept;
// any other name in the folder is left alone.
bool is_temp_file_name(std::string_view name) {
  return name.size() == kPrefix.size() + kRandomLength && name.starts_with(kPrefix) &&
         std::ranges::all_of(name.substr(kPrefix.size()), [](const char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

support::IoResult<TempFile> TempFile::create() {
  const std::filesystem::path folder = platform::temp_dir();
  // Those of servers killed midway: every living server holds its own.
  platform::remove_abandoned_files(folder, is_temp_file_name);
  // Only a name clash (EEXIST) leads to another draw, and the loop gives up after 101 attempts.
  // Any other error returns at once.
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = folder / (std::string(kPrefix) + support::random_lowercase_alnum(kRandomLength));
    auto file = platform::create_held_file(path);
    if (file.ok()) return TempFile(std::move(path), std::move(file).value());
    if (file.error().os_errno != EEXIST || attempt == 100) return std::move(file).error();
  }
}

TempFile::~TempFile() {
  // A moved-from or released object has an empty path, so it removes nothing.
  if (!path_.empty()) ::unlink(path_.c_str());
}

support::IoResult<void> TempFile::write(std::string_view text) const {
  std::size_t written = 0;
  while (written < text.size()) {
    // pwrite at offset written puts the text at the start whatever the descriptor's position; the
    // loop resumes after short writes.
    const ssize_t count = ::pwrite(file_.get(), text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return support::IoError::from_errno(errno);
    written += static_cast<std::size_t>(count);
  }
  return {};
}

}  // namespace pagemill::magick
