#include "deskmill/src/core/storage/rename_journal.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"
#include "support/src/io_error.h"

namespace deskmill {
namespace {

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

void WriteLine(int descriptor, const std::filesystem::path& journal, std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowJournalError(journal, errno);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool EndsLine(int descriptor) {
  struct stat status {};
  char last = '\n';
  return ::fstat(descriptor, &status) != 0 || status.st_size == 0 ||
         (::pread(descriptor, &last, 1, status.st_size - 1) == 1 && last == '\n');
}

}  // namespace

RenameJournal::RenameJournal(std::filesystem::path settings)
    : settings_(std::move(settings)), journal_(settings_.string() + ".renames") {}

// A journal left by an earlier process goes on when it was begun over the settings file
// that is there now; one begun over another is of no use, and begins again.
void RenameJournal::Open() {
  platform::UniqueFd descriptor(::open(journal_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (descriptor.get() < 0) ThrowJournalError(journal_, errno);
  const std::string header = HeaderLine(settings_);
  std::string first(header.size() + 1, '\0');
  const ssize_t got = ::pread(descriptor.get(), first.data(), first.size(), 0);
  if (got != static_cast<ssize_t>(first.size()) || first != header + '\n') {
    if (::ftruncate(descriptor.get(), 0) != 0) ThrowJournalError(journal_, errno);
    WriteLine(descriptor.get(), journal_, header);
  } else if (!EndsLine(descriptor.get())) {
    // The earlier process was stopped within a line, which stays a line of its own.
    WriteLine(descriptor.get(), journal_, {});
  }
  appending_ = std::move(descriptor);
}

void RenameJournal::Record(std::string_view old_path, std::string_view new_path) {
  if (appending_.get() < 0) Open();
  WriteLine(appending_.get(), journal_,
            nlohmann::json::array({old_path, new_path}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RenameJournal::FoldInto(nlohmann::json& list) const {
  if (!list.is_array()) return;
  std::ifstream journal(journal_, std::ios::binary);
  std::string line;
  if (!std::getline(journal, line) || line != HeaderLine(settings_)) return;
  // Where each path stands in the list, so that a long journal over a long list takes a
  // look-up per rename.
  std::unordered_map<std::string, std::vector<std::size_t>> rows;
  for (std::size_t row = 0; row < list.size(); ++row)
    if (list[row].is_string()) rows[list[row].get<std::string>()].push_back(row);
  while (std::getline(journal, line)) {
    const nlohmann::json rename = nlohmann::json::parse(line, nullptr, false);
    // A line cut off when a process was stopped or the disk was full.
    if (!rename.is_array() || rename.size() != 2 || !rename[0].is_string() || !rename[1].is_string()) continue;
    const auto found = rows.find(rename[0].get<std::string>());
    if (found == rows.end()) continue;
    std::vector<std::size_t> renamed = std::move(found->second);
    rows.erase(found);
    for (const std::size_t row : renamed) list[row] = rename[1];
    std::vector<std::size_t>& now = rows[rename[1].get<std::string>()];
    now.insert(now.end(), renamed.begin(), renamed.end());
  }
}

void RenameJournal::Clear() {
  appending_.reset();
  std::error_code error;
  std::filesystem::remove(journal_, error);
}

}  // namespace deskmill
