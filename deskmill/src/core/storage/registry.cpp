/*
 * Keeps named, typed values in one file shared by threads and processes. Reads parse the file as
 * it stands. Every change goes through Update, which reparses the current text under the file's
 * lock, applies a callback and formats the result back. An unparsable file is copied aside in that
 * step before it is replaced, and TakeDamagedStore hands out the record of this once.
 * ReadOrWriteBack writes back a missing value's default after checking it again under the lock.
 */
#include "deskmill/src/core/storage/registry.h"

#include <cerrno>
#include <utility>

#include "deskmill/src/core/storage/damaged_file_name.h"
#include "deskmill/src/core/storage/replacing_file.h"
#include "platform/src/folders.h"
#include "platform/src/replaced_file.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

constexpr std::string_view kRegistryTarget = "deskmill::registry";

// Text counts as UTF-8 exactly when lossy conversion leaves it unchanged; names and texts that
// fail this are never written.
bool IsUtf8(std::string_view text) { return support::lossy_utf8(text) == text; }

}  // namespace

CRWRegistry::CRWRegistry(std::filesystem::path file) : file_(std::move(file)) {}

RegistryValues CRWRegistry::ValuesOf(std::string_view text) {
  if (std::optional<RegistryValues> values = ParseRegistryValues(text)) return std::move(*values);
  // exchange(true) lets only the first caller on any thread log; later parse failures stay silent.
  if (!reported_unreadable_.exchange(true))
    support::log_warn(kRegistryTarget,
                      "{} cannot be parsed; its settings read as defaults, and the next write keeps it aside",
                      file_.string());
  return {};
}

RegistryValues CRWRegistry::ReadValues() {
  auto text = platform::read_replaced_file(file_);
  if (text) return ValuesOf(*text);
  // A missing folder, or a file where a folder should be, is a store not made yet.
  const bool missing = text.error().kind == support::IoKind::NotFound || text.error().os_errno == ENOTDIR;
  if (!missing && !reported_unreadable_.exchange(true))
    support::log_warn(kRegistryTarget, "{} cannot be read: {}", file_.string(), text.error().message);
  return {};
}

bool CRWRegistry::KeepDamagedCopy(std::string_view text) {
  const std::filesystem::path kept = DamagedFileName(file_);
  const bool copied = WriteWholeFile(kept.string(), text);
  if (copied)
    support::log_info(kRegistryTarget, "damaged settings store {} kept as {}", file_.string(), kept.string());
  else
    support::log_error(kRegistryTarget, "damaged settings store {} could not be kept aside; it is not written",
                       file_.string());
  // The mutex guards damaged_ against TakeDamagedStore on another thread; a later damaged write
  // replaces a record that has not been taken.
  const std::lock_guard lock(damaged_mutex_);
  damaged_ = DamagedStore{.kept = copied ? kept : file_, .copied = copied};
  return copied;
}

std::optional<CRWRegistry::DamagedStore> CRWRegistry::TakeDamagedStore() {
  const std::lock_guard lock(damaged_mutex_);
  // exchange clears the record, so each one is returned at most once.
  return std::exchange(damaged_, std::nullopt);
}

bool CRWRegistry::Update(const std::function<bool(RegistryValues&)>& change) {
  auto done = platform::create_dirs(file_.parent_path());
  bool refused = false;
  if (done) {
    done = platform::update_replaced_file(file_, [&](std::string_view current) -> std::optional<std::string> {
      // Checked under the lock, so that the copy is of the text this write replaces.
      if (!ParseRegistryValues(current) && !KeepDamagedCopy(current)) {
        refused = true;
        return std::nullopt;
      }
      // Current text that is damaged but was copied parses to empty values here, so the rewritten
      // file holds only what change puts in.
      RegistryValues values = ValuesOf(current);
      if (!change(values)) return std::nullopt;
      return FormatRegistryValues(values);
    });
  }
  if (refused) return false;
  if (!done && !reported_unwritable_.exchange(true))
    support::log_warn(kRegistryTarget, "{} cannot be written: {}", file_.string(), done.error().message);
  return done.ok();
}

bool CRWRegistry::Write(std::string_view name, RegistryValue value) {
  return Update([&](RegistryValues& values) {
    values.insert_or_assign(std::string(name), value);
    return true;
  });
}

template <class T>
std::optional<T> CRWRegistry::ReadOrWriteBack(std::string_view name, std::optional<T> fallback) {
  const RegistryValues read = ReadValues();
  if (const T* stored = StoredValue<T>(read, name)) return *stored;
  // Without a fallback, or for a name that is not UTF-8, the fallback is returned and nothing is
  // written.
  if (!fallback || !IsUtf8(name)) return fallback;
  // Decided again under the lock, so that a value another process stored since the read
  // is kept rather than overwritten with the default.
  std::optional<T> result = fallback;
  Update([&](RegistryValues& values) {
    // A value stored since the unlocked read wins: change returns false, nothing is written, and
    // that value is returned.
    if (const T* stored = StoredValue<T>(values, name)) {
      result = *stored;
      return false;
    }
    values.insert_or_assign(std::string(name), *fallback);
    return true;
  });
  return result;
}

std::uint32_t CRWRegistry::ReadDword(std::string_view name, std::uint32_t default_value) {
  std::optional<std::uint32_t> fallback;
  // A default of 5 is written back on a miss, while kUnwrittenDefault leaves fallback empty, so a
  // miss returns it unwritten.
  if (default_value != kUnwrittenDefault) fallback = default_value;
  return ReadOrWriteBack<std::uint32_t>(name, fallback).value_or(default_value);
}

std::string CRWRegistry::ReadString(std::string_view name, std::optional<std::string_view> default_value) {
  std::optional<std::string> fallback;
  // A default that is not UTF-8 is still returned by value_or below but is never written back.
  if (default_value && IsUtf8(*default_value)) fallback = std::string(*default_value);
  const std::string text = ReadOrWriteBack<std::string>(name, fallback).value_or(std::string(default_value.value_or("")));
  // For example, a stored "ab\0cd" reads as "ab"; with no NUL, npos keeps the whole text.
  return text.substr(0, text.find('\0'));
}

bool CRWRegistry::WriteDword(std::string_view name, std::uint32_t value) {
  return IsUtf8(name) && Write(name, value);
}

bool CRWRegistry::WriteString(std::string_view name, std::string_view text) {
  return IsUtf8(name) && IsUtf8(text) && Write(name, std::string(text));
}

bool CRWRegistry::DeleteValue(std::string_view name) {
  bool deleted = false;
  // An absent name returns false so nothing is rewritten, and deleted stays false.
  const bool written = Update([&](RegistryValues& values) {
    const auto found = values.find(name);
    if (found == values.end()) return false;
    values.erase(found);
    deleted = true;
    return true;
  });
  return written && deleted;
}

std::filesystem::path SettingsFolder() { return platform::app_data_dir() / "Tarnwick" / "Numbrell"; }

std::filesystem::path SettingsRegistryFile() { return SettingsFolder() / "1.0.reg"; }

CRWRegistry& GetSettingsRegistry() {
  // A function-local static is initialized once, even when the first calls come from several
  // threads at the same time.
  static CRWRegistry registry(SettingsRegistryFile());
  return registry;
}

}  // namespace deskmill
