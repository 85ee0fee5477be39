#pragma once

// The settings store that stands for the program's registry key: small settings, the
// pending command-line request, recent files, window placement and list columns, kept
// as typed values in one file shared by every running instance.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "deskmill/src/core/storage/registry_settings.h"
#include "deskmill/src/core/storage/registry_values.h"

namespace deskmill {

class CRWRegistry {
 public:
  // A DWORD read with this default never writes it back.
  static constexpr std::uint32_t kUnwrittenDefault = 0xDEF0;

  // The store in `file`; its folder is created at the first write.
  explicit CRWRegistry(std::filesystem::path file);
  virtual ~CRWRegistry() = default;
  CRWRegistry(const CRWRegistry&) = delete;
  CRWRegistry& operator=(const CRWRegistry&) = delete;

  // The stored number; a missing value, or one that holds no DWORD, is replaced by the
  // default, which is written back so that after a first read the value exists.
  std::uint32_t ReadDword(std::string_view name, std::uint32_t default_value);
  // The stored text up to its first NUL. Without a default a missing value reads as
  // empty and stays missing; with one it is written back like a DWORD's.
  std::string ReadString(std::string_view name, std::optional<std::string_view> default_value = std::nullopt);

  // A setting of the table, read with its own default.
  std::uint32_t Get(const DwordSetting& setting) { return ReadDword(setting.name, setting.default_value); }
  std::string Get(const TextSetting& setting) { return ReadString(setting.name); }
  bool Set(const DwordSetting& setting, std::uint32_t value) { return WriteDword(setting.name, value); }
  bool Set(const TextSetting& setting, std::string_view text) { return WriteString(setting.name, text); }

  // Whether the value reached the file. Names and texts must be UTF-8.
  bool WriteDword(std::string_view name, std::uint32_t value);
  bool WriteString(std::string_view name, std::string_view text);
  // Whether a value of that name was there and is gone.
  bool DeleteValue(std::string_view name);

  // Runs `change` on the current values under the file's exclusive lock and rewrites the
  // file when it returns true, so that what it reads and writes is one step for every
  // other process. False when the folder or the file cannot be written.
  bool Update(const std::function<bool(RegistryValues&)>& change);

  const std::filesystem::path& file() const { return file_; }

  // A store that could not be parsed is copied aside before the first write replaces it
  // with the values written since: the user can get the settings back from the copy.
  struct DamagedStore {
    // The copy; the store itself when it could not be copied, and is then never written.
    std::filesystem::path kept;
    bool copied = false;
  };
  // Once, after the first write found the store damaged; none otherwise.
  std::optional<DamagedStore> TakeDamagedStore();

 private:
  // The values in the file; none when it is missing, unreadable or unparsable.
  RegistryValues ReadValues();
  RegistryValues ValuesOf(std::string_view text);
  // Copies a damaged store's text aside; false when that is not possible.
  bool KeepDamagedCopy(std::string_view text);
  bool Write(std::string_view name, RegistryValue value);
  // The stored value when it has type T, else the fallback, written back when there is
  // one (or what another writer stored meanwhile).
  template <class T>
  std::optional<T> ReadOrWriteBack(std::string_view name, std::optional<T> fallback);

  const std::filesystem::path file_;
  // A broken or unwritable store is reported once, not at every read.
  std::atomic<bool> reported_unreadable_ = false;
  std::atomic<bool> reported_unwritable_ = false;
  std::mutex damaged_mutex_;
  std::optional<DamagedStore> damaged_;
};

// Tarnwick/Numbrell under the user's configuration folder, where the settings store and
// the settings file live.
std::filesystem::path SettingsFolder();
// 1.0.reg in the settings folder.
std::filesystem::path SettingsRegistryFile();

// The process-wide store on the settings file, shared by the GUI thread and the
// instance watcher; made at the first call.
CRWRegistry& GetSettingsRegistry();

}  // namespace deskmill
