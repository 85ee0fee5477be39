/*
 * Checks the Resolver base class. resolve follows references through get_object up to a lookup
 * limit, and resolve_reference hands back a non-reference untouched. ChainResolver counts its
 * lookups, and NullResolver answers every reference with null.
 */
#include "pdfkiln/src/cos/resolver.h"

#include <gtest/gtest.h>

#include <map>

namespace pdfkiln::cos {
namespace {

// Objects 1..n where each refers to the next and n+1 holds the number 42.
class ChainResolver final : public Resolver {
 public:
  explicit ChainResolver(std::uint64_t references) : references_(references) {}
  Result<Object> get_object(IndirectId id) override {
    ++lookups;
    if (id.object <= references_) return Object(IndirectId{id.object + 1, 0});
    return Object(42);
  }
  int lookups = 0;

 private:
  std::uint64_t references_;
};

// With 99 references, lookup 100 reaches object 100 and yields 42. With 100 references, object 100
// still points on, so the limit ends the chain with an error after exactly 100 lookups.
TEST(Resolver, FollowsAtMostOneHundredLookups) {
  ChainResolver ninety_nine(99);  // lookup 100 yields the number
  EXPECT_EQ(*ninety_nine.resolve(IndirectId{1, 0}).value().as_number(), 42);
  EXPECT_EQ(ninety_nine.lookups, 100);

  ChainResolver hundred(100);
  const auto failed = hundred.resolve(IndirectId{1, 0});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "Exceeded indirect pointer limit.");
  EXPECT_EQ(hundred.lookups, 100);
}

TEST(Resolver, NonReferenceIsBorrowedAsIs) {
  ChainResolver resolver(0);
  const Object number(7);
  const auto resolved = resolver.resolve_reference(number);
  ASSERT_TRUE(resolved.ok());
  // Equal addresses show the result refers to the caller's own object rather than a copy.
  EXPECT_EQ(&resolved.value().get(), &number);
  EXPECT_EQ(resolver.lookups, 0);
}

TEST(Resolver, NullResolverLeadsEveryReferenceToNull) {
  NullResolver resolver;
  EXPECT_TRUE(resolver.resolve(IndirectId{5, 0}).value().is_null());
}

}  // namespace
}  // namespace pdfkiln::cos
