#include "deskmill/src/core/storage/rename_journal.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"
#include "support/src/io_error.h"

namespace deskmill {
namespace {

// The mark of a save that was sent but whose answer the journal has not seen.
constexpr std::string_view kSentMark = "sent";

// The settings file as it is now: a rewrite puts a new file in its place, which differs
// in its inode or times. "none" when there is no file.
std::string SettingsIdentity(const std::filesystem::path& settings) {
  struct stat status {};
  if (::stat(settings.c_str(), &status) != 0) return "none";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) +
         ":" + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + ":" +
         std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
}

std::string HeaderLine(const std::filesystem::path& settings) {
  return nlohmann::json{{"settings", SettingsIdentity(settings)}}.dump();
}

[[noreturn]] void ThrowJournalError(const std::filesystem::path& journal, int error_number) {
  throw WhatException(journal.string() + ": " + support::IoError::from_errno(error_number).text());
}

// Whether the file ends a line (or is empty): a write cut off by a full disk or a kill
// leaves it within one.
bool EndsLine(int descriptor) {
  struct stat status {};
  char last = '\n';
  return ::fstat(descriptor, &status) != 0 || status.st_size == 0 ||
         (::pread(descriptor, &last, 1, status.st_size - 1) == 1 && last == '\n');
}

// Writes `line` as a line of its own: after a line break first when the file ends
// within a line, which stays a line of its own that the fold passes over.
void WriteLine(int descriptor, const std::filesystem::path& journal, const std::string& line) {
  const std::string text = (EndsLine(descriptor) ? "" : "\n") + line + '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowJournalError(journal, errno);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

struct JournaledRename {
  std::string old_path;
  std::string new_path;
  bool answered = true;
};

// None for a line that holds no rename: one cut off when a process was stopped or the
// disk was full.
std::optional<JournaledRename> ParseRename(const std::string& line) {
  const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
  if (!record.is_array() || record.size() < 2 || record.size() > 3 || !record[0].is_string() || !record[1].is_string())
    return std::nullopt;
  if (record.size() == 3 && (!record[2].is_string() || record[2].get<std::string>() != kSentMark)) return std::nullopt;
  return JournaledRename{record[0].get<std::string>(), record[1].get<std::string>(), record.size() == 2};
}

// Whether lstat says that no file has the name (and not merely that it cannot look).
bool IsGone(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool IsThere(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// A save sent but not answered renamed its document when the document is found under
// the new name alone; a save refused left it under the old one.
bool Happened(const JournaledRename& rename) {
  return rename.answered || (IsGone(rename.old_path) && IsThere(rename.new_path));
}

}  // namespace

RenameJournal::RenameJournal(std::filesystem::path settings)
    : settings_(std::move(settings)), journal_(settings_.string() + ".renames") {}

void RenameJournal::Begin() {
  const std::lock_guard lock(mutex_);
  if (appending_.get() < 0) OpenLocked();
}

// A journal left by an earlier process goes on when it was begun over the settings file
// that is there now; one begun over another is of no use, and begins again.
void RenameJournal::OpenLocked() {
  platform::UniqueFd descriptor(::open(journal_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (descriptor.get() < 0) ThrowJournalError(journal_, errno);
  const std::string header = HeaderLine(settings_);
  std::string first(header.size() + 1, '\0');
  const ssize_t got = ::pread(descriptor.get(), first.data(), first.size(), 0);
  if (got != static_cast<ssize_t>(first.size()) || first != header + '\n') {
    if (::ftruncate(descriptor.get(), 0) != 0) ThrowJournalError(journal_, errno);
    WriteLine(descriptor.get(), journal_, header);
  }
  appending_ = std::move(descriptor);
}

void RenameJournal::Append(const nlohmann::json& record) {
  const std::lock_guard lock(mutex_);
  if (appending_.get() < 0) OpenLocked();
  WriteLine(appending_.get(), journal_, record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RenameJournal::KeepRenameSent(std::string_view old_path, std::string_view new_path) {
  Append(nlohmann::json::array({old_path, new_path, kSentMark}));
}

void RenameJournal::KeepRenameDone(std::string_view old_path, std::string_view new_path) {
  Append(nlohmann::json::array({old_path, new_path}));
}

void RenameJournal::FoldInto(nlohmann::json& list) const {
  if (!list.is_array()) return;
  const std::lock_guard lock(mutex_);
  std::ifstream journal(journal_, std::ios::binary);
  std::string line;
  if (!std::getline(journal, line) || line != HeaderLine(settings_)) return;
  // Where each path stands in the list, so that a long journal over a long list takes a
  // look-up per rename.
  std::unordered_map<std::string, std::vector<std::size_t>> rows;
  for (std::size_t row = 0; row < list.size(); ++row)
    if (list[row].is_string()) rows[list[row].get<std::string>()].push_back(row);
  while (std::getline(journal, line)) {
    const std::optional<JournaledRename> rename = ParseRename(line);
    if (!rename) continue;
    const auto found = rows.find(rename->old_path);
    if (found == rows.end() || !Happened(*rename)) continue;
    std::vector<std::size_t> renamed = std::move(found->second);
    rows.erase(found);
    for (const std::size_t row : renamed) list[row] = rename->new_path;
    std::vector<std::size_t>& now = rows[rename->new_path];
    now.insert(now.end(), renamed.begin(), renamed.end());
  }
}

void RenameJournal::Clear() {
  const std::lock_guard lock(mutex_);
  appending_.reset();
  std::error_code error;
  std::filesystem::remove(journal_, error);
}

}  // namespace deskmill
