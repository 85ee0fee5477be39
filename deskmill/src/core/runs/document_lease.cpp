/*
 * Ties a document to its lent server: the lease ends once, through EndNow or the destructor, and
 * the file identity taken at construction lets IsOn match the document under another name.
 */
#include "deskmill/src/core/runs/document_lease.h"

#include <filesystem>
#include <utility>

#include "deskmill/src/core/pool/lease_end.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {

// identity_ is read from document_.path, which holds the moved-in entry because document_ is
// declared first.
DocumentLease::DocumentLease(DocumentEntry document, ServerLeases& pool, std::uint64_t lease,
                             ProgressReporter& reporter)
    : document_(std::move(document)),
      identity_(IdentityOfFile(document_.path)),
      pool_(pool),
      lease_(lease),
      reporter_(reporter) {}

DocumentLease::~DocumentLease() { EndNow(); }

void DocumentLease::EndNow() {
  // A document without a server yet holds none to end.
  if (lease_ != 0) EndLease(pool_, std::exchange(lease_, 0), done_, reporter_);
}

bool DocumentLease::IsOn(const std::wstring& path, const std::optional<platform::FileIdentity>& identity) const {
  // Paths compare as exact strings; identities count only when both files could be examined.
  return document_.path == path || (identity && identity_ && *identity == *identity_);
}

std::optional<platform::FileIdentity> IdentityOfFile(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  const support::IoResult<platform::FileIdentity> identity =
      platform::identity_of(std::filesystem::path(WideToUtf8(path)));
  return identity.ok() ? std::optional(identity.value()) : std::nullopt;
}

}  // namespace deskmill
