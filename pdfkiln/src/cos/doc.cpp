#include "pdfkiln/src/cos/doc.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "pdfkiln/src/cos/objectstream.h"
#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/io/file_opening.h"
#include "pdfkiln/src/io/reversereader.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

constexpr const char* kDocTarget = "pdfkiln::cos::doc";
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Object streams whose /Length or /Filter lie in further object streams are loaded one
// inside the other; deeper chains than this are refused, never recursed without end.
constexpr std::size_t kMaxNestedObjectStreamLoads = 16;

IoError invalid_input() { return IoError::of_kind(support::IoKind::InvalidInput); }
// Without a text of its own the error names its kind, so that no answer reaches a user blank.
IoError invalid_data() { return IoError::of_kind(support::IoKind::InvalidData); }
IoError invalid_data(std::string text) { return IoError::with_kind(support::IoKind::InvalidData, std::move(text)); }

// An offset of the cross-reference data, made absolute; one that cannot be is no offset
// of this file.
IoResult<std::uint64_t> file_offset(std::uint64_t header_offset, std::uint64_t offset) {
  if (offset > kMax - header_offset) return invalid_data("cross-reference offset beyond the addressable range");
  return header_offset + offset;
}

// The objects read for one id: the object itself, or every member of its object stream.
struct LoadedObjects {
  std::vector<StoredObject> objects;
  std::optional<IndirectId> object_stream;  // set when they came from an object stream
};

// "12 0", as the object's header and the cross-reference data name it.
std::string header_text(IndirectId id) { return std::to_string(id.object) + " " + std::to_string(id.generation); }

class ObjectStreamLoadGuard {
 public:
  ObjectStreamLoadGuard(std::set<std::uint64_t>& loading, std::uint64_t number) : loading_(loading), number_(number) {
    inserted_ = loading_.size() < kMaxNestedObjectStreamLoads && loading_.insert(number).second;
  }
  ~ObjectStreamLoadGuard() {
    if (inserted_) loading_.erase(number_);
  }
  ObjectStreamLoadGuard(const ObjectStreamLoadGuard&) = delete;
  ObjectStreamLoadGuard& operator=(const ObjectStreamLoadGuard&) = delete;
  bool admitted() const { return inserted_; }

 private:
  std::set<std::uint64_t>& loading_;
  std::uint64_t number_;
  bool inserted_ = false;
};

// The bytes of a source in front of `end`, read as if the source ended there.
class PrefixReader final : public SeekReader {
 public:
  PrefixReader(SeekReader& inner, std::uint64_t end) : inner_(inner), end_(end) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override {
    const std::uint64_t left = position_ < end_ ? end_ - position_ : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left));
    const std::size_t read = TRY(inner_.read(out.first(wanted)));
    position_ += read;
    return read;
  }
  IoResult<void> seek(std::uint64_t offset) override {
    TRY(inner_.seek(offset));
    position_ = offset;
    return {};
  }
  IoResult<std::uint64_t> position() override { return position_; }

 private:
  SeekReader& inner_;
  const std::uint64_t end_;
  std::uint64_t position_ = 0;
};

}  // namespace

Result<std::uint64_t> last_startxref_offset(ReadWriteSeek& source, std::uint64_t end, std::string_view name) {
  static constexpr std::string_view kStartXref = "startxref";
  const auto found = TRY(reverse_find(
      source, std::span(reinterpret_cast<const std::uint8_t*>(kStartXref.data()), kStartXref.size()), end));
  if (!found) {
    support::log_error(kDocTarget, "{}: Failed to find startxref.", name);
    return invalid_data();
  }
  PrefixReader prefix(source, end);
  BufferedReader reader(prefix);
  TRY(reader.seek(*found));
  ParseState state = ParseState::at_current_position(reader, std::string(name));
  expect_keyword(kStartXref, kStartXref, state);
  state.skip_whitespace_and_comments();
  const auto parsed = parse_object(state);
  if (!parsed || !parsed->digits_only) {
    support::log_error(kDocTarget, "{}: expect integer to follow startxref", state.text());
    return invalid_data();
  }
  return parsed->object.number()->saturating_u64();
}

class DocumentReader {
 public:
  static Result<LoadedObjects> load_objects(Document& document, IndirectId id);

 private:
  static Result<Object> load_at_offset(Document& document, IndirectId id, std::uint64_t offset);
  static Result<LoadedObjects> load_from_object_stream(Document& document, IndirectId id, IndirectId stream_id);
};

Document::Document(std::filesystem::path path, std::unique_ptr<ReadWriteSeek> source)
    : path_(std::move(path)), file_(std::move(source)) {}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Result<Document> Document::open(const std::filesystem::path& path) {
  OpenedFile opened = TRY(open_file_fallback_read_only(OpenMode::ReadWrite, path));
  return from_source(std::move(opened.file), path);
}

Result<Document> Document::from_bytes(std::vector<std::uint8_t> bytes, std::filesystem::path path) {
  return from_source(std::make_unique<MemoryFile>(std::move(bytes)), std::move(path));
}

Result<Document> Document::from_source(std::unique_ptr<ReadWriteSeek> source, std::filesystem::path path) {
  const std::string name = path.string();
  Document document(std::move(path), nullptr);
  BufferedReader reader(*source);
  TRY(reader.seek(0));
  if (const auto header = read_header(reader)) {
    document.header_offset_ = header->offset;
    document.version_ = PdfVersion{header->major, header->minor};
  }

  const std::uint64_t length = TRY(source->seek_end());
  document.last_xref_offset_ = TRY(last_startxref_offset(*source, length, name));

  // Each section is read once, however many links lead to it: a hybrid file's stream
  // and its table may both name the same older section. A link to a section whose own
  // links are still being followed is a loop, and refused.
  std::unordered_map<std::uint64_t, bool> links_followed;  // by position
  struct Pending {
    std::optional<std::uint64_t> link;      // the offset a link names; none for a missing link
    std::optional<std::uint64_t> finishes;  // or the position of a section whose links are all followed
  };
  std::vector<Pending> pending;
  // The trailer of the section the link leads to, none when it was read along another link.
  const auto follow = [&](std::uint64_t offset) -> Result<std::optional<Dictionary>> {
    const std::uint64_t position = TRY(file_offset(document.header_offset_, offset));
    if (const auto known = links_followed.find(position); known != links_followed.end()) {
      if (known->second) return std::optional<Dictionary>();
      return invalid_data("cross-reference sections lead back to offset " + std::to_string(offset));
    }
    TRY(reader.seek(position));
    XrefSectionAndTrailer read = TRY(read_xref_section(reader, name));
    document.sections_.push_back(std::move(read.section));
    links_followed.emplace(position, false);
    // Newer sections first; a section's /XRefStm stream is read right after it, before
    // the section its /Prev names.
    pending.push_back(Pending{.finishes = position});
    pending.push_back(Pending{.link = prev_offset(read.trailer)});
    if (const Object* stream = read.trailer.get("XRefStm"); stream && stream->number())
      pending.push_back(Pending{.link = stream->number()->saturating_u64()});
    return std::optional<Dictionary>(std::move(read.trailer));
  };
  document.trailer_ = TRY(follow(document.last_xref_offset_)).value();
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (next.finishes) {
      links_followed[*next.finishes] = true;
    } else if (next.link) {
      TRY(follow(*next.link));
    }
  }

  repair_off_by_one(document.sections_);
  const std::uint64_t highest = highest_object_number(document.sections_);
  if (highest == kMax) return invalid_data("the highest object number leaves no number for new objects");
  document.next_object_number_ = highest + 1;
  document.store_.expect_numbers(document.next_object_number_);
  document.file_ = ReadWriteSeekBox(std::move(source));
  return document;
}

bool Document::is_encrypted() const { return trailer_.contains("Encrypt"); }

bool Document::has_classic_table() const {
  for (const auto& section : sections_) {
    if (section->is_table()) return true;
  }
  return false;
}

Result<Object> Document::get_object(IndirectId id) {
  if (const Object* stored = store_.lookup(id)) return *stored;
  LoadedObjects loaded = TRY(DocumentReader::load_objects(*this, id));
  if (!loaded.object_stream) {
    for (StoredObject& object : loaded.objects) store_.insert(object.id, std::move(object.object), StoreSlot::Loaded);
  } else {
    // Members that newer cross-reference data has moved, freed or placed elsewhere stay out.
    for (std::size_t k = 0; k < loaded.objects.size(); ++k) {
      StoredObject& member = loaded.objects[k];
      const XrefLookup answer = lookup_in_sections(sections_, member.id);
      const auto* compressed = std::get_if<xref::Compressed>(&answer);
      if (compressed && compressed->stream == loaded.object_stream->object && compressed->index == k)
        store_.insert(member.id, std::move(member.object), StoreSlot::Loaded);
    }
  }
  if (const Object* stored = store_.lookup(id)) return *stored;
  return Object();
}

Result<LoadedObjects> DocumentReader::load_objects(Document& document, IndirectId id) {
  const XrefLookup answer = lookup_in_sections(document.sections_, id);
  if (const auto* offset = std::get_if<xref::Offset>(&answer)) {
    Object object = TRY(load_at_offset(document, id, offset->offset));
    LoadedObjects loaded;
    loaded.objects.push_back({std::move(object), id});
    return loaded;
  }
  if (const auto* compressed = std::get_if<xref::Compressed>(&answer))
    return load_from_object_stream(document, id, IndirectId{compressed->stream, 0});
  LoadedObjects missing;
  missing.objects.push_back({Object(), id});
  return missing;
}

// The row is trusted only as far as the object's own header agrees with it: a row that
// leads to another object would have that object read, changed and saved in the place
// of the one asked for.
Result<Object> DocumentReader::load_at_offset(Document& document, IndirectId id, std::uint64_t offset) {
  const std::uint64_t position = TRY(file_offset(document.header_offset_, offset));
  ReadWriteSeekBox::ReadLoan loan(document.file_, "load_objects()::Offset");
  SeekReader& reader = loan.reader();
  TRY(reader.seek(position));
  ParseState state = ParseState::at_current_position(reader, document.path_.string());
  IndirectObject parsed = TRY(parse_indirect_object(state));
  if (parsed.id != id) {
    return invalid_data("the cross-reference row of object " + header_text(id) + " leads to object " +
                        header_text(parsed.id) + " at offset " + std::to_string(offset));
  }
  return std::move(parsed.object);
}

Result<LoadedObjects> DocumentReader::load_from_object_stream(Document& document, IndirectId id,
                                                               IndirectId stream_id) {
  if (std::holds_alternative<xref::Compressed>(lookup_in_sections(document.sections_, stream_id))) {
    support::log_warn(kDocTarget, "compressed objects cannot be nested. {} {}", id.text(), stream_id.text());
    return invalid_input();
  }
  const ObjectStreamLoadGuard guard(document.object_streams_loading_, stream_id.object);
  if (!guard.admitted()) {
    return invalid_data("object stream " + stream_id.text() + " is needed to read itself, or lies too deep in other object streams");
  }
  LoadedObjects container = TRY(load_objects(document, stream_id));
  Stream* stream = container.objects.front().object.as_stream();
  if (!stream) {
    support::log_warn(kDocTarget, "expect object {} to be a stream", stream_id.text());
    return invalid_input();
  }
  // Both may read other objects, so they run before the file is taken.
  const std::uint64_t length = stream_length(stream->dictionary, document);
  const FilterList filters = TRY(read_filter_list(stream->dictionary, document));

  DecodedBytes decoded;
  {
    ReadWriteSeekBox::ReadLoan loan(document.file_, "load_objects()::Compressed");
    StreamWindow window = TRY(StreamWindow::open(stream->source, &loan.reader(), length));
    TRY(decode_stream(filters, window, [&](Reader& data) -> Result<void> {
      decoded = read_until_failure(data);
      return {};
    }));
  }

  const std::string source = "object stream " + stream_id.text();
  LoadedObjects loaded;
  loaded.object_stream = stream_id;
  if (auto members = members_at_offsets(decoded, stream->dictionary, source)) {
    loaded.objects = std::move(*members);
    return loaded;
  }
  // Without usable offsets the objects are read one after the other and paired with the
  // header's numbers in order.
  DecodedReplay replay(decoded);
  ParseState state(replay, source);
  std::vector<Object> sequence = parse_object_sequence(state);

  const Object stream_object(std::move(*stream));
  if (sequence.size() % 3 != 0)
    support::log_warn(kDocTarget, "header size doesn't match object count in {}", stream_object.text());
  const std::size_t count = sequence.size() / 3;
  std::vector<IndirectId> ids;
  // One warning for all the header's words that are no numbers, however many: the
  // stream's dictionary is written once, not once for each.
  const Object* first_invalid = nullptr;
  std::size_t invalid = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const Object& number = sequence[2 * j];
    if (const Number* value = number.number()) {
      ids.push_back(IndirectId{value->saturating_u64(), 0});
    } else if (invalid++ == 0) {
      first_invalid = &number;
    }
  }
  if (invalid == 1) {
    support::log_warn(kDocTarget, "invalid object number {} in {}", first_invalid->text(), stream_object.text());
  } else if (invalid > 1) {
    support::log_warn(kDocTarget, "invalid object number {} (and {} more) in {}", first_invalid->text(), invalid - 1,
                      stream_object.text());
  }
  for (std::size_t k = 0; k < ids.size() && 2 * count + k < sequence.size(); ++k)
    loaded.objects.push_back({std::move(sequence[2 * count + k]), ids[k]});
  return loaded;
}

void Document::store_changed_object(Object object, IndirectId id) {
  if (const Object* stored = store_.lookup(id); stored && *stored == object) return;
  store_.insert(id, std::move(object), StoreSlot::Changed);
}

void Document::store_changed_object_keep_first(Object object, IndirectId id) {
  const bool already_changed = store_.is_changed(id.object);
  const Object* stored = store_.lookup(id);
  if (stored && *stored == object) return;
  if (stored && already_changed) {
    if (support::log_enabled(support::LogLevel::Debug))
      support::log_debug(kDocTarget,
                         "Ignoring second attempt to update {} with {}.  Keeping the value first updated: {}.",
                         id.text(), object.text(), stored->text());
    return;
  }
  store_.insert(id, std::move(object), StoreSlot::Changed);
}

namespace {

// The stream of `data` as compressed, or as it is where the compression failed.
Stream flate_stream(IndirectId id, std::span<const std::uint8_t> data, IoResult<Bytes> compressed) {
  if (!compressed.ok()) {
    support::log_warn(kDocTarget, "{} is stored uncompressed: {}", id.text(), compressed.error().text());
    return unfiltered_stream(data);
  }
  const std::size_t length = compressed.value().size();
  return Stream{Dictionary{{"Filter", "FlateDecode"}, {"Length", length}}, InMemory{std::move(compressed).value()}};
}

// The pages the catalog's page tree counts, none where it tells no count: a stamp
// stores a new stream for every page.
std::uint64_t catalog_page_count(Document& document) {
  const auto count = get_u64_at_path(document, document.trailer(), KeyPath{"Root", "Pages", "Count"});
  return count.ok() ? count.value() : 0;
}

bool holds_uncompressed(const Object* stored, std::span<const std::uint8_t> data) {
  const Stream* stream = stored ? stored->as_stream() : nullptr;
  if (stream == nullptr || stream->dictionary.size() != 1) return false;
  const Object* length = stream->dictionary.get("Length");
  const auto* memory = std::get_if<InMemory>(&stream->source);
  return length != nullptr && length->as_number() == static_cast<double>(data.size()) && memory != nullptr &&
         std::ranges::equal(memory->bytes, data);
}

}  // namespace

void Document::store_flate_stream(IndirectId id, std::span<const std::uint8_t> data) {
  if (!flate_streams_) {
    flate_streams_ = std::make_unique<BackgroundDeflater>();
    flate_streams_->expect(catalog_page_count(*this));
  }
  if (!flate_streams_->behind()) {
    store_changed_object(flate_stream(id, data, flate_streams_->compress_here(data)), id);
    return;
  }
  // Until it is compressed, the stream holds its data as it is, which reads the same.
  store_changed_object(unfiltered_stream(data), id);
  flate_streams_->add(id, data);
  // Streams compressed meanwhile are stored while their pages' objects are still at hand.
  flate_streams_->take_finished(compressed_stream_storer());
}

void Document::finish_flate_streams() {
  if (flate_streams_) flate_streams_->finish(compressed_stream_storer());
}

BackgroundDeflater::Take Document::compressed_stream_storer() {
  return [this](IndirectId id, std::span<const std::uint8_t> input, IoResult<Bytes> output) {
    store_compressed(id, input, std::move(output));
  };
}

void Document::store_compressed(IndirectId id, std::span<const std::uint8_t> input, IoResult<Bytes> output) {
  // Whatever replaced the waiting stream meanwhile stays.
  if (holds_uncompressed(store_.lookup(id), input))
    store_.insert(id, flate_stream(id, input, std::move(output)), StoreSlot::Changed);
}

void Document::set_trailer(Dictionary trailer) {
  if (!trailer_changed_) trailer_changed_ = !(trailer == trailer_);
  trailer_ = std::move(trailer);
}

bool Document::has_changes() const { return trailer_changed_ || store_.has_changes(); }

std::uint64_t Document::new_object_number() { return next_object_number_++; }

Result<void> Document::load_changed_streams_into_memory() {
  finish_flate_streams();
  bool any_in_file = false;
  store_.for_each_changed([&](IndirectId, const Object& object) {
    const Stream* stream = object.as_stream();
    any_in_file = any_in_file || (stream != nullptr && !stream->in_memory());
  });
  // The streams a stamp makes are in memory from the start; only streams read from the
  // file need taking out of the store to be loaded.
  if (!any_in_file) return {};
  std::vector<StoredObject> changed = store_.take_changed_objects();
  Result<void> outcome;
  for (StoredObject& entry : changed) {
    outcome = load_stream_into_memory(*this, entry.object);
    if (!outcome.ok()) break;
  }
  for (StoredObject& entry : changed) store_.insert(entry.id, std::move(entry.object), StoreSlot::Changed);
  return outcome;
}

Result<void> load_stream_into_memory(Document& document, Object& object) {
  Stream* stream = object.as_stream();
  if (!stream) return {};
  const std::uint64_t length = stream_length(stream->dictionary, document);
  ReadWriteSeekBox::ReadLoan loan(document.file_box(), "load_stream_into_memory");
  TRY(load_into_memory(*stream, loan.reader(), length));
  return {};
}

}  // namespace pdfkiln::cos
