#include "pdfkiln/src/cos/order_key.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace pdfkiln::cos {
namespace {

// Items of an array or entries of a dictionary each follow kMore; kEnd closes the list,
// so that a list that is a beginning of another comes first.
constexpr std::uint8_t kEnd = 0x00;
constexpr std::uint8_t kMore = 0x01;

class KeyWriter {
 public:
  KeyWriter(std::vector<std::uint8_t>& bytes, std::size_t limit)
      : bytes_(bytes), end_(bytes.size() + limit) {}

  // Bytes of any length: a zero byte is written as 00 FF and the end as 00 00, so a
  // shorter text that begins a longer one comes first.
  void text(std::span<const std::uint8_t> bytes) {
    // The runs between zero bytes go in whole rather than byte by byte: a stream's data
    // can be long.
    while (!bytes.empty()) {
      const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x00});
      const auto run = static_cast<std::size_t>(zero - bytes.begin());
      put_run(bytes.first(run));
      if (zero == bytes.end()) break;
      put(0x00);
      put(0xFF);
      bytes = bytes.subspan(run + 1);
    }
    put(0x00);
    put(0x00);
  }

  void big_endian(std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) put(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  // Names put Type first and Subtype second, as Name::cmp does.
  void name(const Name& name) {
    const std::string_view view = name.view();
    put(view == "Type" ? 0 : view == "Subtype" ? 1 : 2);
    text(name.as_bytes());
  }

  // The nearest double, then what tells numbers of that double apart. Both zeros are
  // one double; negative doubles have their bits turned over so that larger magnitudes
  // come first.
  void number(const Number& number) {
    const double value = number.value();
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    big_endian((bits & kSign) != 0 ? ~bits : bits | kSign, 8);
    for (const char byte : number.tie_key()) put(static_cast<std::uint8_t>(byte));
  }

  void dictionary(const Dictionary& dictionary) {
    for (const auto& [key, value] : dictionary) {
      if (stop()) return;
      put(kMore);
      name(key);
      object(value);
    }
    put(kEnd);
  }

  void object(const Object& object) {
    if (stop()) return;
    put(static_cast<std::uint8_t>(object.kind()));
    switch (object.kind()) {
      case Object::Kind::Name:
        return name(*object.as_name());
      case Object::Kind::HexString:
      case Object::Kind::ParensString:
        return text(*object.string_bytes());
      case Object::Kind::Null:
      case Object::Kind::True:
      case Object::Kind::False:
        return;
      case Object::Kind::Number:
        return number(*object.number());
      case Object::Kind::Array:
        for (const Object& item : *object.as_array()) {
          if (stop()) return;
          put(kMore);
          this->object(item);
        }
        return put(kEnd);
      case Object::Kind::Ref: {
        const IndirectId id = *object.as_ref();
        big_endian(id.object, 8);
        return big_endian(id.generation, 4);
      }
      case Object::Kind::Dictionary:
        return dictionary(*object.as_dictionary());
      case Object::Kind::Stream: {
        const Stream& stream = *object.as_stream();
        dictionary(stream.dictionary);
        // Data in the file comes before data in memory, as in Object::compare.
        if (const auto* file = std::get_if<FileSource>(&stream.source)) {
          put(0);
          return big_endian(file->offset, 8);
        }
        put(1);
        return text(std::get<InMemory>(stream.source).bytes);
      }
    }
  }

  bool cut() const { return cut_; }

 private:
  // True, and the key marked as cut, once the key is full: whatever comes is left out.
  bool stop() {
    if (bytes_.size() >= end_) cut_ = true;
    return cut_;
  }
  void put(std::uint8_t byte) {
    if (!stop()) bytes_.push_back(byte);
  }
  // As put() of each byte in turn.
  void put_run(std::span<const std::uint8_t> run) {
    if (run.empty() || stop()) return;
    if (const std::size_t room = end_ - bytes_.size(); run.size() > room) {
      run = run.first(room);
      cut_ = true;
    }
    bytes_.insert(bytes_.end(), run.begin(), run.end());
  }

  std::vector<std::uint8_t>& bytes_;
  std::size_t end_;
  bool cut_ = false;
};

// Where two keys that agree before `depth` first differ, or the shorter one ends; eight
// bytes are compared at a time, since keys of a page's content often agree for long.
std::size_t agreeing_end(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t depth) {
  const std::size_t end = std::min(a.size(), b.size());
  std::size_t at = depth;
  for (; at + sizeof(std::uint64_t) <= end; at += sizeof(std::uint64_t)) {
    std::uint64_t word_a;
    std::uint64_t word_b;
    std::memcpy(&word_a, a.data() + at, sizeof word_a);
    std::memcpy(&word_b, b.data() + at, sizeof word_b);
    if (word_a == word_b) continue;
    const std::uint64_t differing = word_a ^ word_b;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(differing) : std::countl_zero(differing);
    return at + static_cast<std::size_t>(bit / 8);
  }
  while (at < end && a[at] == b[at]) ++at;
  return at;
}

constexpr std::size_t kBlockSize = std::size_t{64} << 10;

// Runs this short are ordered by whole comparisons.
constexpr std::size_t kShortRun = 8;
constexpr std::size_t kHeadBytes = 8;

// The key's bytes from `depth` on as a number whose order is their byte order, zeros
// standing for the bytes past the key's end.
std::uint64_t head_at(std::span<const std::uint8_t> key, std::size_t depth) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < kHeadBytes; ++i) {
    head <<= 8;
    if (depth + i < key.size()) head |= key[depth + i];
  }
  return head;
}

}  // namespace

std::uint8_t* OrderKeys::room_for(std::size_t size) {
  if (size > static_cast<std::size_t>(block_end_ - next_)) {
    const std::size_t block_size = std::max(kBlockSize, size);
    blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_size));
    next_ = blocks_.back().get();
    block_end_ = next_ + block_size;
  }
  std::uint8_t* const room = next_;
  next_ += size;
  return room;
}

void OrderKeys::add(const Object& object) {
  scratch_.clear();
  KeyWriter writer(scratch_, limit_);
  writer.object(object);
  std::uint8_t* key = room_for(scratch_.size());
  std::ranges::copy(scratch_, key);
  keys_.push_back({key, scratch_.size(), writer.cut()});
}

std::partial_ordering OrderKeys::compare(std::size_t a, std::size_t b) const { return compare_from(a, b, 0); }

std::partial_ordering OrderKeys::compare_from(std::size_t a, std::size_t b, std::size_t from) const {
  const std::span<const std::uint8_t> key_a = bytes_of(a);
  const std::span<const std::uint8_t> key_b = bytes_of(b);
  const std::size_t common = std::min(key_a.size(), key_b.size());
  if (common > from) {
    if (const int c = std::memcmp(key_a.data() + from, key_b.data() + from, common - from); c != 0) return c <=> 0;
  }
  if (keys_[a].cut || keys_[b].cut) return std::partial_ordering::unordered;
  return key_a.size() <=> key_b.size();
}

bool OrderKeys::before(std::size_t a, std::size_t b, const CutBefore& cut_before) const {
  return before_from(a, b, 0, cut_before);
}

bool OrderKeys::before_from(std::size_t a, std::size_t b, std::size_t from, const CutBefore& cut_before) const {
  const std::partial_ordering by_key = compare_from(a, b, from);
  return by_key == std::partial_ordering::unordered ? cut_before(a, b) : by_key < 0;
}

void OrderKeys::sort(std::vector<std::size_t>& order, const CutBefore& cut_before) const {
  struct Item {
    std::uint64_t head;
    std::size_t key;
  };
  // The keys of `items` agree in their first `depth` bytes.
  const auto sort_run = [&](auto& self, std::span<Item> items, std::size_t depth) -> void {
    if (items.size() < 2) return;
    const auto compare_whole = [&] {
      std::ranges::sort(items, [&](const Item& a, const Item& b) { return before_from(a.key, b.key, depth, cut_before); });
    };
    if (items.size() <= kShortRun) {
      compare_whole();
      return;
    }
    const std::span<const std::uint8_t> first = bytes_of(items.front().key);
    std::size_t shared = first.size();
    for (const Item& item : items.subspan(1)) shared = std::min(shared, agreeing_end(first, bytes_of(item.key), depth));
    // A key cut within the next bytes cannot be ordered by them, and a key that ends
    // where all agree leaves nothing to order by: whole comparisons settle such runs.
    const bool heads_decide = std::ranges::all_of(items, [&](const Item& item) {
      const Key& key = keys_[item.key];
      return key.size > shared && (!key.cut || key.size >= shared + kHeadBytes);
    });
    if (!heads_decide) {
      compare_whole();
      return;
    }
    for (Item& item : items) item.head = head_at(bytes_of(item.key), shared);
    std::ranges::sort(items, {}, &Item::head);
    // Keys are not beginnings of one another, so keys with equal heads all go on past them.
    for (std::size_t begin = 0; begin < items.size();) {
      std::size_t end = begin + 1;
      while (end < items.size() && items[end].head == items[begin].head) ++end;
      self(self, items.subspan(begin, end - begin), shared + kHeadBytes);
      begin = end;
    }
  };
  std::vector<Item> items;
  items.reserve(order.size());
  for (const std::size_t key : order) items.push_back({0, key});
  sort_run(sort_run, items, 0);
  for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].key;
}

}  // namespace pdfkiln::cos
