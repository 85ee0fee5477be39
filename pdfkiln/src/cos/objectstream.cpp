#include "pdfkiln/src/cos/objectstream.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/parsestate.h"

namespace pdfkiln::cos {
namespace {

constexpr std::uint64_t kMaxHeaderNumber = std::numeric_limits<std::uint64_t>::max();

struct HeaderEntry {
  std::uint64_t number = 0;
  std::uint64_t start = 0;  // in the decoded data
};

// A direct, whole, non-negative number of the stream dictionary.
std::optional<std::uint64_t> dictionary_count(const Dictionary& dictionary, std::string_view key) {
  const Object* value = dictionary.get(key);
  const Number* number = value ? value->number() : nullptr;
  if (!number || !(number->value() >= 0) || number->value() != std::floor(number->value())) return std::nullopt;
  return number->saturating_u64();
}

// A run of digits standing alone, read without a word to the log: a header that holds
// anything else is not used at all.
std::optional<std::uint64_t> header_integer(ParseState& state) {
  state.skip_whitespace_and_comments();
  std::uint64_t value = 0;
  bool any = false;
  while (state.peek() && *state.peek() >= '0' && *state.peek() <= '9') {
    const std::uint64_t digit = *state.peek() - '0';
    value = value > (kMaxHeaderNumber - digit) / 10 ? kMaxHeaderNumber : value * 10 + digit;
    any = true;
    state.skip_next();
  }
  if (!any || (state.peek() && is_pdf_regular(*state.peek()))) return std::nullopt;
  return value;
}

// The /N entries of the header, which fills the data before /First and nothing else does.
std::optional<std::vector<HeaderEntry>> read_header(std::span<const std::uint8_t> data, std::uint64_t count,
                                                    std::uint64_t first, const std::string& name) {
  if (first > data.size()) return std::nullopt;
  const std::uint64_t members_size = data.size() - first;
  SliceReader reader(data.first(first));
  ParseState state(reader, name);
  std::vector<HeaderEntry> entries;
  for (std::uint64_t k = 0; k < count; ++k) {
    const auto number = header_integer(state);
    const auto offset = number ? header_integer(state) : std::nullopt;
    if (!offset || *offset >= members_size) return std::nullopt;
    entries.push_back({*number, first + *offset});
  }
  state.skip_whitespace_and_comments();
  if (state.peek()) return std::nullopt;
  return entries;
}

// The object at `start`, read no further than `end`.
std::optional<Object> member_at(std::span<const std::uint8_t> data, std::uint64_t start, std::uint64_t end,
                                const std::string& name) {
  SliceReader reader(data.first(end));
  if (!reader.seek(start).ok()) return std::nullopt;
  ParseState state = ParseState::at_current_position(reader, name);
  // Only the first object is the member: whatever follows it up to the next member is
  // not read, for a compressed stretch of a few kilobytes can hold millions of objects.
  std::vector<Object> objects = parse_object_sequence(state, 1);
  if (objects.empty()) return std::nullopt;
  return std::move(objects.front());
}

}  // namespace

std::optional<std::vector<StoredObject>> members_at_offsets(const DecodedBytes& decoded,
                                                            const Dictionary& dictionary, const std::string& name) {
  if (decoded.failure) return std::nullopt;
  const auto count = dictionary_count(dictionary, "N");
  const auto first = dictionary_count(dictionary, "First");
  if (!count || !first) return std::nullopt;
  const std::span<const std::uint8_t> data(decoded.data);
  const auto entries = read_header(data, *count, *first, name);
  if (!entries) return std::nullopt;

  // Distinct starts give every member a stretch of its own, so the data is parsed once.
  std::vector<std::uint64_t> starts;
  starts.reserve(entries->size());
  for (const HeaderEntry& entry : *entries) starts.push_back(entry.start);
  std::sort(starts.begin(), starts.end());
  if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) return std::nullopt;

  std::vector<StoredObject> members;
  members.reserve(entries->size());
  for (const HeaderEntry& entry : *entries) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), entry.start);
    const std::uint64_t end = next == starts.end() ? data.size() : *next;
    std::optional<Object> object = member_at(data, entry.start, end, name);
    if (!object) return std::nullopt;
    members.push_back({std::move(*object), IndirectId{entry.number, 0}});
  }
  return members;
}

IoResult<std::size_t> DecodedReplay::read(std::span<std::uint8_t> out) {
  const std::size_t count = TRY(bytes_.read(out));
  if (count == 0 && !out.empty() && decoded_.failure) return *decoded_.failure;
  return count;
}

}  // namespace pdfkiln::cos
