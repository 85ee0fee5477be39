/*
 * Reads a setting from values already loaded, without writing anything back: the stored value when
 * it has the setting's type, else the setting's default.
 */
#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {

std::uint32_t SettingIn(const RegistryValues& values, const DwordSetting& setting) {
  const std::uint32_t* const stored = StoredValue<std::uint32_t>(values, setting.name);
  return stored != nullptr ? *stored : setting.default_value;
}

std::string SettingIn(const RegistryValues& values, const TextSetting& setting) {
  const std::string* const stored = StoredValue<std::string>(values, setting.name);
  // A text setting carries no default, so a missing or numeric value reads as empty.
  return stored != nullptr ? *stored : std::string();
}

}  // namespace deskmill
