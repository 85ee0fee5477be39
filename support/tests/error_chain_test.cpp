/*
 * Checks that an IoError keeps its kind under layers of context text and that chain() reads
 * outermost first. Also checks how IoError maps errno values to kinds and messages.
 */
#include "support/src/error_chain.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/src/result.h"

namespace support {
namespace {

// The IoError becomes an ErrorChain through Result's converting constructor.
Result<int> fails_with_io() { return IoError::from_errno(ENOENT); }

Result<int> adds_context() {
  // On failure TRY_CONTEXT returns here with open(a.pdf) wrapped around the IoError, so the + 1 is
  // never reached.
  const int value = TRY_CONTEXT("open(a.pdf)", fails_with_io());
  return value + 1;
}

TEST(ErrorChain, RootIsFoundUnderContextsAndChainListsOutermostFirst) {
  const Result<int> result = [] () -> Result<int> {
    auto inner = adds_context();
    // A second layer, added by hand; text() then gives only this outermost context.
    if (!inner.ok()) return std::move(inner).error().context("count_pages");
    return inner;
  }();
  ASSERT_FALSE(result.ok());
  const IoError* root = result.error().find<IoError>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, IoKind::NotFound);
  EXPECT_EQ(result.error().text(), "count_pages");
  const std::vector<std::string> expected{"count_pages", "open(a.pdf)", "No such file or directory (os error 2)"};
  EXPECT_EQ(result.error().chain(), expected);
}

TEST(ErrorChain, MessageRootHasNoTypedRoot) {
  const ErrorChain chain = ErrorChain::message("Exceeded indirect pointer limit.");
  EXPECT_EQ(chain.find<IoError>(), nullptr);
  EXPECT_EQ(chain.text(), "Exceeded indirect pointer limit.");
}

TEST(IoError, KindsFollowErrno) {
  EXPECT_EQ(IoError::from_errno(EACCES).kind, IoKind::PermissionDenied);
  // EIO has no kind of its own and falls to Other.
  EXPECT_EQ(IoError::from_errno(EIO).kind, IoKind::Other);
  EXPECT_EQ(IoError::from_errno(EACCES).message, "Permission denied (os error 13)");
  EXPECT_EQ(IoError::of_kind(IoKind::InvalidInput).message, "invalid input parameter");
  EXPECT_EQ(IoError::with_kind(IoKind::InvalidData, "bad xref").message, "bad xref");
}

}  // namespace
}  // namespace support
