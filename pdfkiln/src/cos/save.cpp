#include "pdfkiln/src/cos/save.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pdfkiln/src/cos/writechanges.h"
#include "pdfkiln/src/io/buffered.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/file_attributes.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "pdfkiln::cos::doc";
constexpr std::size_t kCopyReadBuffer = 8192;
// Below this many objects, freeing them takes less than starting a thread to sync
// beside it (some 30 µs here, against 0.05 to 0.15 µs per object freed).
constexpr std::size_t kObjectsWorthAThread = 1024;

using FileBox = std::unique_ptr<ReadWriteSeek>;
using Buffered = BufferedStream<FileBox>;

std::string text_of(const fs::path& path) { return support::lossy_utf8(path.native()); }

bool is_permission_denied(const ErrorChain& error) {
  const IoError* root = error.find<IoError>();
  return root != nullptr && root->kind == IoKind::PermissionDenied;
}

// Runs `steps` against a buffer in front of the file, then pushes the buffer even after
// a failure; a failed push outweighs the earlier error. The file comes back either way.
template <class Steps>
std::pair<Result<void>, FileBox> through_buffer(FileBox file, Steps steps) {
  Buffered stream(std::move(file), kSaveBufferCapacity);
  Result<void> outcome = steps(stream);
  if (auto flushed = stream.flush(); !flushed.ok()) {
    outcome = ErrorChain(std::move(flushed).error()).context("buf_writer.flush()");
  }
  return {std::move(outcome), std::move(stream).into_file()};
}

// Cuts off what a failed save appended, so the document is left as it was.
void cut_back(ReadWriteSeek& file, std::uint64_t length, const fs::path& path) {
  const auto current = file.seek_end();
  if (current.ok() && current.value() == length) return;
  if (auto cut = file.set_len(length); !cut.ok()) {
    support::log_error(kLogTarget, "Could not cut {} back to {} bytes after a failed save: {}", text_of(path),
                       length, cut.error().message);
  }
}

// What becomes of the document once its update is in the file.
enum class Afterwards { KeepDocument, CloseDocument };

// Keeps the separator and the whole update in memory and hands them to the file in one
// write when the update writer flushes at its end, so that a failure found while the
// update is made writes nothing. A crash during that write (a kill lands between the
// pages the system copies) still leaves the file ending in the first part of the
// separator and update, which readers report as damage: the separator is written first
// so that the caller can tell such a tail and cut it back. A document that is kept syncs here, before its
// changes count as saved; one that is closed syncs while its objects are given back
// (sync_releasing_objects).
class WholeUpdateSink final : public UpdateSink {
 public:
  // Room for `expected` bytes is asked for at once: a large buffer grown by doubling
  // would copy itself and touch fresh memory at every step.
  WholeUpdateSink(ReadWriteSeek& file, std::uint64_t start, std::size_t expected, Afterwards afterwards)
      : file_(file), start_(start), sync_on_flush_(afterwards == Afterwards::KeepDocument) {
    bytes_.reserve(expected);
  }
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return {};
  }
  IoResult<std::uint64_t> position() override { return start_ + bytes_.size(); }
  IoResult<void> flush() override {
    TRY(file_.write_all(bytes_));
    start_ += bytes_.size();
    bytes_.clear();
    if (!sync_on_flush_) return {};
    return file_.sync_all();
  }

 private:
  ReadWriteSeek& file_;
  std::uint64_t start_;
  const bool sync_on_flush_;
  std::vector<std::uint8_t> bytes_;
};

// The sync waits on the disk and the freeing on memory, so each runs on a thread of its
// own where the objects are many enough to pay for one. The objects are freed on the
// thread that made them, so that their memory goes back where the next request takes
// its own from.
IoResult<void> sync_releasing_objects(ReadWriteSeek& file, ObjectStore& store) {
  if (store.size() >= kObjectsWorthAThread) {
    try {
      IoResult<void> synced;
      {
        const std::jthread syncer([&] { synced = file.sync_all(); });
        store = ObjectStore();
      }
      return synced;
    } catch (const std::system_error&) {
      // No thread to be had: the two run one after the other, as for a small document.
    }
  }
  store = ObjectStore();
  return file.sync_all();
}

// A generous guess at the size of the update: each changed object's data and room for
// its dictionary or text, and its row in the cross-reference data.
std::size_t expected_update_size(Document& document, std::span<const std::uint8_t> separator) {
  constexpr std::size_t kPerObject = 512;
  std::size_t size = separator.size() + 4096;
  document.store().for_each_changed([&](IndirectId, const Object& object) {
    size += kPerObject;
    if (const Stream* stream = object.as_stream()) {
      if (const auto* memory = std::get_if<InMemory>(&stream->source)) size += memory->bytes.size();
    }
  });
  return size;
}

struct InPlaceOutcome {
  Result<void> result;
  // Once a closed document's update is written, its objects are gone: a save that fails
  // after that has nothing left to write anywhere else.
  bool objects_released = false;
};

InPlaceOutcome save_in_place(Document& document, std::span<const std::uint8_t> separator, Afterwards afterwards) {
  ReadWriteSeekBox& box = document.file_box();
  FileBox file = box.take("save_changes()");
  std::optional<std::uint64_t> old_length;
  bool objects_released = false;
  Result<void> outcome = [&]() -> Result<void> {
    old_length = TRY_CONTEXT("Seek to end of file.", file->seek_end());
    WholeUpdateSink sink(*file, *old_length, expected_update_size(document, separator), afterwards);
    TRY_CONTEXT("write_all(separator)", sink.write(separator));
    TRY_CONTEXT("write_changes", write_changes(document, sink));
    if (afterwards == Afterwards::CloseDocument) {
      objects_released = true;
      TRY_CONTEXT("sync_all()", sync_releasing_objects(*file, document.store()));
    }
    return {};
  }();
  if (!outcome.ok() && old_length) cut_back(*file, *old_length, document.path());
  box.refill(std::move(file));
  return {std::move(outcome), objects_released};
}

// The sibling, opened as a document's file, with the owner, permissions and extended
// attributes of the file it will replace.
Result<std::unique_ptr<File>> open_sibling(const platform::TemporarySibling& sibling, const fs::path& original) {
  TRY(platform::copy_attributes(original, sibling.fd()));
  return TRY(File::open(sibling.path(), OpenMode::ReadWrite));
}

Result<void> save_as(Document& document, std::span<const std::uint8_t> separator) {
  ReadWriteSeekBox& box = document.file_box();
  const fs::path old_path = document.path();
  const std::string save_as_context = "save_as(" + text_of(old_path) + ")";
  // The file a symbolic link leads to is replaced, not the link.
  const fs::path linked_file = TRY_CONTEXT(save_as_context, platform::followed_links(old_path));
  auto made = platform::TemporarySibling::beside(linked_file);
  if (!made.ok()) return ErrorChain(made.error()).context("Create new file beside " + text_of(old_path)).context(save_as_context);
  platform::TemporarySibling sibling = std::move(made).value();

  FileBox old_file = box.take("save_as(), copy contents");
  std::unique_ptr<File> new_file;
  std::uint64_t length = 0;
  Result<void> copied = [&]() -> Result<void> {
    new_file = TRY_CONTEXT("Open new file beside " + text_of(old_path), open_sibling(sibling, old_path));
    length = TRY_CONTEXT("Seek to end of " + text_of(old_path), old_file->seek_end());
    TRY_CONTEXT("Seek to start of " + text_of(old_path), old_file->seek(0));
    BufferedReader reader(*old_file, kCopyReadBuffer);
    TRY_CONTEXT("copy_file_contents(" + text_of(old_path) + ")", copy_file_contents(reader, *new_file, length));
    return {};
  }();
  if (!copied.ok()) {
    box.refill(std::move(old_file));
    return std::move(copied).error().context(save_as_context);
  }

  // The old file stays open until the copy has replaced it, so that a failure can put
  // the document back on it.
  box.refill(std::move(new_file));
  document.set_path(sibling.path());
  const auto give_up = [&](ErrorChain error) -> Result<void> {
    box.replace(std::move(old_file));
    document.set_path(old_path);
    return std::move(error).context(save_as_context);
  };

  if (auto loaded = document.load_changed_streams_into_memory(); !loaded.ok()) {
    return give_up(std::move(loaded).error());
  }
  auto [appended, file] =
      through_buffer(box.take("save_as(), append new contents"), [&](Buffered& stream) -> Result<void> {
        if (length > 0) TRY_CONTEXT("write_all(separator)", stream.write_all(separator));
        BufferedUpdateSink sink(stream);
        TRY_CONTEXT("write_changes()", write_changes(document, sink));
        return {};
      });
  box.refill(std::move(file));
  if (!appended.ok()) return give_up(std::move(appended).error());

  box.clear();
  document.set_path(old_path);
  // The copy replaces the file only once its bytes are on the disk.
  if (auto placed = sibling.put_in_place(linked_file, platform::FinalMode::kAsItIs); !placed.ok())
    return ErrorChain(placed.error()).context("putting the copy in place of " + text_of(old_path));
  old_file.reset();
  OpenedFile reopened = TRY_CONTEXT("open_file_fallback_read_only(" + text_of(old_path) + ")",
                                    open_file_fallback_read_only(OpenMode::ReadWrite, old_path));
  box.replace(std::move(reopened.file));
  return {};
}

Result<void> save_then(Document& document, std::span<const std::uint8_t> separator, Afterwards afterwards) {
  if (document.file_box().is_empty()) {
    return IoError::with_kind(IoKind::NotFound, "Call save() instead of save_changes() for new files.");
  }
  // A file its user marked read-only is written neither in place nor by a copy, also by
  // a process (root) that the system would let write it.
  if (const std::optional<IoError> refused = write_refused(document.path());
      refused && refused->kind == IoKind::PermissionDenied)
    return *refused;
  TRY(document.load_changed_streams_into_memory());
  InPlaceOutcome in_place = save_in_place(document, separator, afterwards);
  if (in_place.result.ok() || in_place.objects_released || !is_permission_denied(in_place.result.error()) ||
      write_refused(document.path())) {
    return std::move(in_place.result);
  }
  return save_as(document, separator);
}

}  // namespace

Result<void> save(Document& document, std::span<const std::uint8_t> separator) {
  return save_then(document, separator, Afterwards::KeepDocument);
}

Result<void> save_and_close(Document document, std::span<const std::uint8_t> separator) {
  return save_then(document, separator, Afterwards::CloseDocument);
}

}  // namespace pdfkiln::cos
