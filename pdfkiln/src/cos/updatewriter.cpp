/*
 * Writes one incremental update: an optional header, the changed objects, and then either a
 * classic table with its trailer or a cross-reference stream that points into packed object
 * streams, followed by startxref and %%EOF. write_update sorts the changes by id, picks the form
 * from target.has_classic_table, and returns the offset of the new section, counted from
 * header_offset. Object bytes pass through HashingPassthrough into the UpdateDigest, and
 * set_update_id finishes that digest into /ID, so every object must be written before the trailer.
 * target.next_object_number is taken for each object stream and for the cross-reference stream,
 * and ends up as /Size.
 */
#include "pdfkiln/src/cos/updatewriter.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <variant>

#include "pdfkiln/src/cos/deflate.h"
#include "pdfkiln/src/cos/prefetch.h"

namespace pdfkiln::cos {
namespace {

// The packer writes a stream as soon as it holds this many objects; for example, 45 packable
// objects give streams of 20, 20 and 5.
constexpr std::size_t kMaxObjectsPerStream = 20;
// This is the generation of the free entry for object 0, written in both forms.
constexpr std::uint32_t kFreeHeadGeneration = 65535;

// One row of a classic table; its offset is counted from header_offset.
struct XrefRow {
  std::uint64_t object;
  std::uint32_t generation;
  std::uint64_t offset;
};

// Entries of a cross-reference stream. The free entry exists only for object 0 of a
// file without cross-reference data.
struct FreeHead {};
// This entry becomes a type 1 row: the object's offset and its generation.
struct AtOffset {
  std::uint64_t offset;
};
// This entry becomes a type 2 row: the number of the object stream and the object's index inside
// it.
struct InObjectStream {
  std::uint64_t stream;
  std::uint64_t index;
};
using UpdateEntry = std::variant<FreeHead, AtOffset, InObjectStream>;

// A row is 10 digits, a space, 5 digits, a space, the kind, a space and a newline.
constexpr std::size_t kXrefRowSize = 20;

// Writes `value` as `width` digits, zeros in front, ending before `end`.
void put_digits(char* end, std::size_t width, std::uint64_t value) {
  // Digits are written from the end backwards, and any digits beyond `width` are dropped, so
  // callers must check that the value fits. For example, width 5 and value 42 give "00042".
  for (std::size_t i = 0; i < width; ++i, value /= 10) *--end = static_cast<char>('0' + value % 10);
}

// "0000000500 00000 n \n". The rows are most of a long document's table, so their digits
// are put in place rather than formatted; an offset or generation too long for its field
// is written whole, as the padding leaves it.
void append_xref_row(std::string& table, const XrefRow& row) {
  // Object 0 is the free head; every other row is in use.
  const char kind = row.object == 0 ? 'f' : 'n';
  // The fast path is taken only when both numbers fit their fields. An offset of 12345678901 goes
  // through fmt instead, and its row is 21 bytes long.
  if (row.offset >= 10'000'000'000u || row.generation >= 100'000u) {
    fmt::format_to(std::back_inserter(table), "{:010} {:05} {} \n", row.offset, row.generation, kind);
    return;
  }
  std::array<char, kXrefRowSize> text{};
  put_digits(text.data() + 10, 10, row.offset);
  text[10] = ' ';
  put_digits(text.data() + 16, 5, row.generation);
  text[16] = ' ';
  text[17] = kind;
  text[18] = ' ';
  text[19] = '\n';
  table.append(text.data(), text.size());
}

IoResult<std::uint64_t> offset_now(UpdateSink& sink, const UpdateTarget& target) {
  // For example, a sink position of 1200 with a header_offset of 200 gives an offset of 1000.
  const std::uint64_t position = TRY(sink.position());
  return position - target.header_offset;
}

IoResult<void> write_text(ByteSink& sink, std::string_view text) { return sink.write(text); }

// "12 0 obj\n<object>\nendobj\n"
IoResult<void> write_indirect(ByteSink& sink, IndirectId id, const Object& object) {
  // Put together on the stack by a format read at compile time: one per object written.
  std::array<char, 48> header;  // two numbers of at most 20 digits and " ", " obj\n"
  // The buffer holds at most 20 + 1 + 20 + 5 = 46 bytes, so the formatted header always fits.
  const char* const end = fmt::format_to(header.data(), FMT_COMPILE("{} {} obj\n"), id.object, id.generation);
  TRY(write_text(sink, std::string_view(header.data(), static_cast<std::size_t>(end - header.data()))));
  TRY(render_object(object, sink, 0));
  return write_text(sink, "\nendobj\n");
}

// As write_indirect, the object rendered first into `scratch` (whose bytes it replaces)
// and handed on in one write rather than in the many small pieces of its syntax.
IoResult<void> write_indirect_whole(ByteSink& sink, IndirectId id, const Object& object, VectorSink& scratch) {
  // The scratch buffer is reused for every object, so its memory is allocated once for all the
  // objects.
  scratch.bytes().clear();
  TRY(write_indirect(scratch, id, object));
  return sink.write(scratch.bytes());
}

IoResult<void> write_indirect_stream(ByteSink& sink, std::uint64_t number, const Stream& stream) {
  // An object stream always has generation 0.
  TRY(write_text(sink, fmt::format("{} 0 obj\n", number)));
  TRY(render_stream(stream, sink));
  return write_text(sink, "\nendobj\n");
}

IoResult<void> write_tail(ByteSink& sink, std::uint64_t section_offset) {
  return write_text(sink, fmt::format("\nstartxref\n{}\n%%EOF\n", section_offset));
}

// Counts the fewest bytes that hold `value`: 0 gives 0, 255 gives 1, and 256 or 65535 give 2. A
// width of 0 leaves that field out of every row.
std::size_t byte_count(std::uint64_t value) {
  std::size_t n = 0;
  while (value != 0) {
    ++n;
    value >>= 8;
  }
  return n;
}

IoResult<std::uint64_t> write_classic(UpdateTarget& target, const std::vector<ChangedObject>& changed,
                                      UpdateSink& sink, UpdateDigest& digest) {
  std::vector<XrefRow> rows;
  rows.reserve(changed.size() + 1);
  // The free head is added only when there is no earlier cross-reference section, which is the
  // case for a new file.
  if (target.last_xref_offset == 0) rows.push_back({0, kFreeHeadGeneration, 0});
  HashingPassthrough hashed(sink, digest);
  VectorSink scratch;
  for (std::size_t step = 0; step < changed.size(); ++step) {
    ObjectPrefetch::ahead_of(step, changed);
    const ChangedObject& entry = changed[step];
    // The offset is taken before the object is written, so the row points at its "N G obj" line.
    rows.push_back({entry.id.object, entry.id.generation, TRY(offset_now(sink, target))});
    TRY(write_indirect_whole(hashed, entry.id, *entry.object, scratch));
  }

  // The table starts here, and startxref points to this offset.
  const std::uint64_t section_offset = TRY(offset_now(sink, target));
  // A section needs at least one subsection to be read at all; an update without
  // objects gets an empty one.
  std::string table = rows.empty() ? "xref\n0 0\n" : "xref\n";
  table.reserve(table.size() + rows.size() * (kXrefRowSize + 1) + 32);
  // Rows are grouped into runs of consecutive numbers, which relies on the sort in write_update.
  // For example, objects 0, 1, 2 and 7 give "0 3" with three rows, then "7 1" with one row.
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = start + 1;
    while (end < rows.size() && rows[end].object == rows[start].object + (end - start)) ++end;
    fmt::format_to(std::back_inserter(table), "{} {}\n", rows[start].object, end - start);
    for (std::size_t i = start; i < end; ++i) append_xref_row(table, rows[i]);
    start = end;
  }
  // The table and the trailer go to the sink directly, so they are not part of the digest.
  TRY(write_text(sink, table));

  // The digest is finished here, after every object has passed through it.
  set_update_id(target.trailer, digest);
  // An update to an existing file links back through /Prev; a new file has none.
  if (target.last_xref_offset != 0) target.trailer.insert("Prev", Object::from_u64(target.last_xref_offset));
  target.trailer.insert("Size", Object::from_u64(target.next_object_number));
  TRY(write_text(sink, "trailer\n"));
  TRY(render_dictionary(target.trailer, sink, 0));
  TRY(write_tail(sink, section_offset));
  return section_offset;
}

// Packs objects into object streams of at most twenty and writes each full one.
class ObjectStreamPacker {
 public:
  ObjectStreamPacker(UpdateTarget& target, UpdateSink& sink, HashingPassthrough& hashed,
                     std::vector<std::pair<IndirectId, UpdateEntry>>& entries,
                     std::vector<std::pair<IndirectId, UpdateEntry>>& stream_entries)
      : target_(target), sink_(sink), hashed_(hashed), entries_(entries), stream_entries_(stream_entries) {
    // The number for the first stream is taken at once, before any object is added.
    start_new();
  }

  IoResult<void> add(IndirectId id, const Object& object) {
    entries_.push_back({id, InObjectStream{number_, count_}});
    // Each header line holds the object number and its offset from the start of the body. For
    // example, an object that follows a 12-byte body gets "N 12".
    const std::string line = fmt::format("{} {}\n", id.object, body_.bytes().size());
    header_.insert(header_.end(), line.begin(), line.end());
    TRY(render_object(object, body_, 0));
    TRY(body_.write("\n"));
    ++count_;
    // A full stream is written at once, and start_new takes the next number.
    if (count_ == kMaxObjectsPerStream) TRY(emit());
    return {};
  }

  // Writes the last, partly filled stream and gives back the number that was taken
  // for the stream that would follow it.
  IoResult<void> finish() {
    if (count_ > 0) TRY(emit());
    // One number is always taken but unused: the one from the last start_new. Giving it back means
    // that if no object was packed, the count ends where it started.
    --target_.next_object_number;
    return {};
  }

 private:
  void start_new() {
    number_ = target_.next_object_number++;
    header_.clear();
    body_.bytes().clear();
    count_ = 0;
  }

  IoResult<void> emit() {
    // The offset is taken before the stream is written. Stream entries are kept apart so that they
    // follow all the changed objects in the id list.
    stream_entries_.push_back({IndirectId{number_, 0}, AtOffset{TRY(offset_now(sink_, target_))}});
    const Stream stream = TRY(write_object_stream(body_.bytes(), header_, count_));
    TRY(write_indirect_stream(hashed_, number_, stream));
    start_new();
    return {};
  }

  UpdateTarget& target_;
  UpdateSink& sink_;
  HashingPassthrough& hashed_;
  std::vector<std::pair<IndirectId, UpdateEntry>>& entries_;
  std::vector<std::pair<IndirectId, UpdateEntry>>& stream_entries_;
  std::uint64_t number_ = 0;
  std::vector<std::uint8_t> header_;
  VectorSink body_;
  std::size_t count_ = 0;
};

IoResult<std::uint64_t> write_xref_stream(UpdateTarget& target, const std::vector<ChangedObject>& changed,
                                          UpdateSink& sink, UpdateDigest& digest) {
  // The id list: the free head, the changed objects in order, then the streams
  // written for this update in the order they were written.
  std::vector<std::pair<IndirectId, UpdateEntry>> entries;
  std::vector<std::pair<IndirectId, UpdateEntry>> stream_entries;
  // The reservation covers one entry per object, one per object stream, plus the free head, the
  // cross-reference stream and one spare.
  entries.reserve(changed.size() + changed.size() / kMaxObjectsPerStream + 3);
  if (target.last_xref_offset == 0) entries.push_back({IndirectId{0, kFreeHeadGeneration}, FreeHead{}});
  HashingPassthrough hashed(sink, digest);
  ObjectStreamPacker packer(target, sink, hashed, entries, stream_entries);
  VectorSink scratch;
  for (std::size_t step = 0; step < changed.size(); ++step) {
    ObjectPrefetch::ahead_of(step, changed);
    const ChangedObject& entry = changed[step];
    // A compressed entry has no generation, so only generation 0 may be packed.
    if (entry.id.generation == 0 && entry.object->can_go_in_object_stream()) {
      TRY(packer.add(entry.id, *entry.object));
    } else {
      entries.push_back({entry.id, AtOffset{TRY(offset_now(sink, target))}});
      TRY(write_indirect_whole(hashed, entry.id, *entry.object, scratch));
    }
  }
  // finish gives back the spare number, so the cross-reference stream below takes it and the
  // numbers stay without gaps.
  TRY(packer.finish());

  const std::uint64_t xref_number = target.next_object_number++;
  const std::uint64_t section_offset = TRY(offset_now(sink, target));
  entries.insert(entries.end(), stream_entries.begin(), stream_entries.end());
  // The cross-reference stream lists itself, at the offset where it starts.
  entries.push_back({IndirectId{xref_number, 0}, AtOffset{section_offset}});

  // These hold the largest value of the second and third fields, which fix the widths. The free
  // head forces the third field to be at least 2 bytes, because of 65535.
  std::uint64_t largest2 = 0;
  std::uint64_t largest3 = 0;
  for (const auto& [id, entry] : entries) {
    if (const auto* at = std::get_if<AtOffset>(&entry)) {
      largest2 = std::max(largest2, at->offset);
      largest3 = std::max<std::uint64_t>(largest3, id.generation);
    } else if (const auto* packed = std::get_if<InObjectStream>(&entry)) {
      largest2 = std::max(largest2, packed->stream);
      largest3 = std::max(largest3, packed->index);
    } else {
      largest3 = std::max<std::uint64_t>(largest3, kFreeHeadGeneration);
    }
  }
  // For example, a largest offset of 70000 gives a width of 3, and a largest generation of 65535
  // gives 2, so /W is [1 3 2].
  const std::size_t w2 = byte_count(largest2);
  const std::size_t w3 = byte_count(largest3);

  std::vector<std::uint8_t> data;
  data.reserve(entries.size() * (1 + w2 + w3));
  // Each row is a type byte followed by both fields, most significant byte first.
  const auto put = [&](std::uint8_t type, std::uint64_t field2, std::uint64_t field3) {
    data.push_back(type);
    const auto f2 = be_field_bytes(field2, w2);
    const auto f3 = be_field_bytes(field3, w3);
    data.insert(data.end(), f2.begin(), f2.end());
    data.insert(data.end(), f3.begin(), f3.end());
  };
  std::vector<std::uint64_t> numbers;
  numbers.reserve(entries.size());
  for (const auto& [id, entry] : entries) {
    numbers.push_back(id.object);
    if (const auto* at = std::get_if<AtOffset>(&entry)) {
      put(1, at->offset, id.generation);
    } else if (const auto* packed = std::get_if<InObjectStream>(&entry)) {
      put(2, packed->stream, packed->index);
    } else {
      // The free head row is type 0, with a zero second field and generation 65535.
      put(0, 0, kFreeHeadGeneration);
    }
  }
  std::vector<std::uint8_t> compressed = TRY(zlib_compress(data));

  Array index;
  // /Index holds runs of consecutive numbers in entry order. For example, changed objects 3, 4 and
  // 9, object streams 20 and 21, and the cross-reference stream 22 give [3 2 9 1 20 3].
  for (const auto& [first, count] : xref_subsections(numbers)) {
    index.push(Object::from_u64(first));
    index.push(Object::from_u64(count));
  }

  // The /ID is set on the trailer first, so the copy below carries it.
  set_update_id(target.trailer, digest);

  Dictionary dictionary = target.trailer;
  dictionary.insert("Type", "XRef");
  dictionary.insert("Size", Object::from_u64(target.next_object_number));
  dictionary.insert("Index", std::move(index));
  if (target.last_xref_offset != 0) dictionary.insert("Prev", Object::from_u64(target.last_xref_offset));
  dictionary.insert("W", Array{Object(1), Object::from_u64(w2), Object::from_u64(w3)});
  dictionary.insert("Filter", "FlateDecode");
  // The data is plain Flate with no predictor, so any /DecodeParms carried over from the old
  // trailer is dropped.
  dictionary.remove("DecodeParms");
  dictionary.insert("Length", Object::from_u64(compressed.size()));

  const Stream xref{std::move(dictionary), InMemory{std::move(compressed)}};
  // This stream is written to the sink directly, outside the digest, after the digest has been
  // finished.
  TRY(write_indirect_stream(sink, xref_number, xref));
  TRY(write_tail(sink, section_offset));
  return section_offset;
}

}  // namespace

// Writes `width` bytes, most significant first; for example, 70000 with width 3 gives 0x01 0x11
// 0x70. Positions beyond eight bytes are filled with 0, because a shift of 64 or more is not done.
std::vector<std::uint8_t> be_field_bytes(std::uint64_t value, std::size_t width) {
  std::vector<std::uint8_t> out(width);
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (width - 1 - i);
    out[i] = shift >= 64 ? 0 : static_cast<std::uint8_t>(value >> shift);
  }
  return out;
}

// Counts runs in which each number is one more than the one before. For example, 0, 1, 2, 7, 8
// gives (0, 3) and (7, 2). A repeated or smaller number starts a new run.
std::vector<std::pair<std::uint64_t, std::uint64_t>> xref_subsections(std::span<const std::uint64_t> numbers) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  for (const std::uint64_t number : numbers) {
    if (!runs.empty() && runs.back().first + runs.back().second == number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(number, 1);
    }
  }
  return runs;
}

IoResult<Stream> write_object_stream(std::span<const std::uint8_t> body, std::span<const std::uint8_t> header,
                                     std::size_t count) {
  std::vector<std::uint8_t> plain;
  plain.reserve(header.size() + body.size());
  plain.insert(plain.end(), header.begin(), header.end());
  plain.insert(plain.end(), body.begin(), body.end());
  std::vector<std::uint8_t> data = TRY(zlib_compress(plain));
  // /First is the size of the header, so the body offsets written by the packer count from the
  // start of the body.
  Dictionary dictionary{
      {"Type", "ObjStm"},
      {"N", Object::from_u64(count)},
      {"First", Object::from_u64(header.size())},
      {"Filter", "FlateDecode"},
      {"Length", Object::from_u64(data.size())},
  };
  return Stream{std::move(dictionary), InMemory{std::move(data)}};
}

void set_update_id(Dictionary& trailer, UpdateDigest& digest) {
  // The old /ID, or null when it is missing, is hashed before the digest is finished, so the new
  // id depends on it as well as on the update's objects.
  const Object old_id = trailer.remove("ID").value_or(Object());
  (void)render_object(old_id, digest, 0);  // the digest never fails
  const auto digest_bytes = digest.finish();
  const Object digest_string = Object::hex_string(Bytes(digest_bytes.begin(), digest_bytes.end()));

  Object first = digest_string;
  if (const Array* old = old_id.as_array()) {
    const Object head = old->empty() ? Object() : (*old)[0];
    // The first element of an old string /ID is kept. Otherwise, including for an empty or
    // non-array /ID, both elements are the new digest; the second is always the new digest.
    if (head.kind() == Object::Kind::HexString || head.kind() == Object::Kind::ParensString) first = head;
  }
  trailer.insert("ID", Array{std::move(first), digest_string});
}

IoResult<std::uint64_t> write_update(UpdateTarget& target, std::vector<ChangedObject> changed,
                                     UpdateSink& sink) {
  // Any /XRefStm from the old trailer is removed, so neither form writes it into the new section.
  target.trailer.remove("XRefStm");
  // Only a new file, with no earlier section, gets a header line. The header is written outside
  // the digest.
  if (target.last_xref_offset == 0) {
    TRY(write_text(sink, fmt::format("%PDF-{}.{}\n", target.version.major, target.version.minor)));
  }
  // The store lists its changes in order already.
  if (!std::ranges::is_sorted(changed, {}, &ChangedObject::id)) std::ranges::sort(changed, {}, &ChangedObject::id);
  UpdateDigest digest;
  const std::uint64_t section_offset = target.has_classic_table
                                           ? TRY(write_classic(target, changed, sink, digest))
                                           : TRY(write_xref_stream(target, changed, sink, digest));
  // The sink is flushed before the offset is returned, so the caller gets it only after the whole
  // update has been handed on.
  TRY(sink.flush());
  return section_offset;
}

}  // namespace pdfkiln::cos
