#pragma once

// A document on the server lent for it. Ending the lease gives the server back only
// when its answer was complete and trusted (done); otherwise the server may hold an
// unsaved stamp or a broken connection, so it is replaced.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "deskmill/src/core/documents/document_entry.h"
#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "platform/src/same_file.h"

namespace deskmill {

class ProgressReporter;

class DocumentLease {
 public:
  // A replacement server that cannot be started is logged on `reporter`; the run goes
  // on with one server fewer.
  DocumentLease(DocumentEntry document, ServerLeases& pool, std::uint64_t lease, ProgressReporter& reporter);
  ~DocumentLease();
  DocumentLease(const DocumentLease&) = delete;
  DocumentLease& operator=(const DocumentLease&) = delete;

  DocumentEntry& document() { return document_; }
  const DocumentEntry& document() const { return document_; }
  std::uint64_t lease() const { return lease_; }
  // The server lent for the document, which may come after its request was built.
  void Lend(std::uint64_t lease) { lease_ = lease; }
  // Ends the lease now, before the document is told: a failed server is replaced at
  // once rather than held while the documents before this one are finished.
  void EndNow();
  void SetDone(bool done) { done_ = done; }
  // Whether the file at `path`, which is the file `identity` when it could be examined,
  // is this lease's document: under its own path, or under any other name of the file
  // the document was when the lease began (a link, a path through "..").
  bool IsOn(const std::wstring& path, const std::optional<platform::FileIdentity>& identity) const;
  // The file the document was when the lease began; none when it could not be examined.
  const std::optional<platform::FileIdentity>& identity() const { return identity_; }

 private:
  DocumentEntry document_;
  const std::optional<platform::FileIdentity> identity_;
  ServerLeases& pool_;
  std::uint64_t lease_;
  ProgressReporter& reporter_;
  bool done_ = false;
};

// Where a document stands in its run: its place in the list, and whether its page
// count was given by a server's stamp rather than by the list.
struct RunPlace {
  std::size_t order = 0;
  bool count_known = false;
};

class StampLease : public DocumentLease {
 public:
  StampLease(DocumentEntry document, ServerLeases& pool, std::uint64_t lease, ProgressReporter& reporter,
             StampJob snapshot, std::wstring new_path, RunPlace place)
      : DocumentLease(std::move(document), pool, lease, reporter),
        snapshot_(std::move(snapshot)),
        new_path_(std::move(new_path)),
        place_(place) {}

  // The job as it stood right after this document's request was built.
  StampJob& snapshot() { return snapshot_; }
  // Empty when the document keeps its name.
  const std::wstring& newPath() const { return new_path_; }
  const RunPlace& place() const { return place_; }
  // Why this document failed, kept while documents before it are still being saved,
  // so that it is reported after them.
  const std::optional<std::string>& failure() const { return failure_; }
  void SetFailure(std::string failure) { failure_ = std::move(failure); }

 private:
  StampJob snapshot_;
  std::wstring new_path_;
  RunPlace place_;
  std::optional<std::string> failure_;
};

// The file that `path` names now, links followed; none when it cannot be examined.
std::optional<platform::FileIdentity> IdentityOfFile(const std::wstring& path);

// Whether one of `leases` (pointers to leases, or what `lease_of` takes a pointer from)
// is working on the file at `path`, under that name or another.
template <typename Leases, typename LeaseOf = std::identity>
bool AnyLeaseOn(const Leases& leases, const std::wstring& path, LeaseOf lease_of = {}) {
  if (std::ranges::empty(leases)) return false;
  const std::optional<platform::FileIdentity> identity = IdentityOfFile(path);
  return std::ranges::any_of(leases, [&](const auto& lease) { return lease->IsOn(path, identity); }, lease_of);
}

}  // namespace deskmill
