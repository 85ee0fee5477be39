#include "deskmill/src/core/storage/temp_file_name.h"

#include <array>
#include <cstdint>
#include <filesystem>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/app/text.h"
#include "support/src/random_text.h"

namespace deskmill {
namespace {

std::uint32_t CryptographicRandom() {
  std::array<std::uint8_t, sizeof(std::uint32_t)> bytes{};
  support::random_bytes(bytes);
  std::uint32_t number = 0;
  for (const std::uint8_t byte : bytes) number = number << 8 | byte;
  return number;
}

std::wstring LowerHex(std::uint32_t number) {
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring digits;
  do {
    digits.insert(digits.begin(), kDigits[number % 16]);
    number /= 16;
  } while (number != 0);
  return digits;
}

}  // namespace

std::wstring TempFileName(std::wstring_view prefix, std::wstring_view extension) {
  const std::wstring folder = Utf8ToWide(std::filesystem::temp_directory_path().string());
  return JoinPath(folder, std::wstring(prefix) + LowerHex(CryptographicRandom()) + std::wstring(extension));
}

}  // namespace deskmill
