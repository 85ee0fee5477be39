/*
 * Describes an image's content as its size and an FNV-1a digest, and keeps that as a one-line text
 * record beside an undo copy. write_saved_record stores describe_content's result as "<size> <hex
 * digest>\n", and read_saved_record parses it back for comparison with the current file.
 */
#include "pagemill/src/common/saved_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <span>
#include <string>

#include "pagemillcore/src/answers/failure.h"
#include "platform/src/temporary_sibling.h"
#include "platform/src/unique_fd.h"

namespace pagemill::common {

using pagemillcore::answers::Refusal;

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
// Longer than any record write_saved_record produces: twenty decimal digits, a space, sixteen hex
// digits and a line feed.
constexpr std::size_t kLongestRecord = 64;

support::IoResult<std::size_t> read_at(int fd, std::span<char> buffer, std::uint64_t offset) {
  while (true) {
    // pread leaves the descriptor's file position alone and is retried when a signal interrupts
    // it; zero means end of file.
    const ssize_t count = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return support::IoError::from_errno(errno);
  }
}

std::optional<std::uint64_t> parse_number(std::string_view text, int base) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Empty text, trailing characters and values beyond 64 bits give none.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

support::IoResult<SavedImage> describe_content(int fd) {
  SavedImage saved{0, kFnvOffset};
  std::array<char, 65536> buffer{};
  // Each read starts at the byte count so far, and a read of zero bytes ends the loop; an empty
  // file gives size 0 and the unchanged offset basis.
  while (const std::size_t count = TRY(read_at(fd, buffer, saved.size))) {
    for (const char c : std::span(buffer).first(count)) {
      saved.digest ^= static_cast<unsigned char>(c);
      saved.digest *= kFnvPrime;
    }
    saved.size += count;
  }
  return saved;
}

std::filesystem::path saved_record_path(const std::filesystem::path& undo_folder, std::string_view copy_name) {
  return undo_folder / (std::string(copy_name) + ".saved");
}

support::IoResult<void> write_saved_record(const std::filesystem::path& record, const SavedImage& saved) {
  std::array<char, 16> hex{};
  const char* hex_end = std::to_chars(hex.data(), hex.data() + hex.size(), saved.digest, 16).ptr;
  // Example: size 1234 and digest 0xab are written as "1234 ab\n", with the digest in lowercase
  // hex and no leading zeros.
  const std::string text = std::to_string(saved.size) + " " + std::string(hex.data(), static_cast<std::size_t>(hex_end - hex.data())) + "\n";
  return platform::replace_file(record, text, platform::FinalMode::kAsItIs);
}

support::Result<std::optional<SavedImage>> read_saved_record(const std::filesystem::path& record) {
  platform::UniqueFd file(::open(record.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::optional<SavedImage>();
    return support::IoError::from_errno(errno);
  }
  std::array<char, kLongestRecord> buffer{};
  const std::size_t count = TRY(read_at(file.get(), buffer, 0));
  const std::string_view text(buffer.data(), count);
  const std::size_t blank = text.find(' ');
  const std::optional<std::uint64_t> size =
      blank == std::string_view::npos ? std::nullopt : parse_number(text.substr(0, blank), 10);
  const std::optional<std::uint64_t> digest =
      blank == std::string_view::npos || !text.ends_with('\n')
          ? std::nullopt
          : parse_number(text.substr(blank + 1, text.size() - blank - 2), 16);
  if (!size || !digest)
    return support::ErrorChain(Refusal(Refusal::Kind::Corrupt))
        .context("the save record " + record.string() + " does not read as one");
  return std::optional<SavedImage>(SavedImage{*size, *digest});
}

}  // namespace pagemill::common
