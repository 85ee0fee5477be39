#include "deskmill/src/core/storage/temp_file_name.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

std::uint32_t CryptographicRandom() {
  std::uint32_t number = 0;
  ssize_t got = 0;
  do {
    got = ::getrandom(&number, sizeof number, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof number)) throw std::system_error(errno, std::generic_category(), "getrandom");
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
