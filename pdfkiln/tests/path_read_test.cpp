/*
 * Tests typed reads along key paths, starting from a trailer and resolving references through a
 * MapResolver. A read that finds the wrong type fails with a PdfError of kind TypeMismatch that
 * names the expected and found types. A missing key logs a debug line, while a wrong kind logs a
 * warning. The tests also cover saturating number conversion, what happens at a reference at the
 * path's end, and the resolver's loop limit. Each fixture test starts from catalog 1 and pages 2,
 * with no /Count, and may overwrite entries in resolver.objects.
 */
#include "pdfkiln/src/cos/path_read.h"

#include <gtest/gtest.h>

#include "pdfkiln/tests/log_levels.h"
#include "pdfkiln/tests/test_doubles.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;
using testing::MapResolver;

class PathReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdfkiln::testing::log_every_level();
    resolver.objects[1] = Dictionary{{"Type", "Catalog"}, {"Pages", IndirectId{2, 0}}};
    resolver.objects[2] = Dictionary{{"Type", "Pages"}, {"Kids", Array{}}};
    trailer = Dictionary{{"Root", IndirectId{1, 0}}, {"Size", 3}};
  }
  MapResolver resolver;
  Dictionary trailer;
};

// The missing /Count reads as null, so the error reports "u64" expected and "null" found, with one
// debug line naming the dictionary that was searched and no warning.
TEST_F(PathReadTest, MissingCountIsATypeMismatchWithOneDebugLine) {
  LogCapture capture;
  const auto count = get_u64_at_path(resolver, trailer, {"Root", "Pages", "Count"});
  ASSERT_FALSE(count.ok());
  const PdfError* error = count.error().find<PdfError>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), PdfError::Kind::TypeMismatch);
  EXPECT_STREQ(error->expected(), "u64");
  EXPECT_STREQ(error->found(), "null");
  EXPECT_EQ(capture.texts(LogLevel::Debug),
            std::vector<std::string>{"failed to find /Count in " + resolver.objects[2].text()});
  EXPECT_TRUE(capture.texts(LogLevel::Warn).empty());
}

// 2.9 truncates to 2; -3 and NaN give 0; 1e30 clamps to each type's maximum; 5e9 fits u64 but
// clamps to 4294967295 as u32. The usize column reuses as_u64, which matches only where size_t has
// 64 bits.
TEST_F(PathReadTest, NumbersConvertBySaturating) {
  struct Case {
    double stored;
    std::uint64_t as_u64;
    std::uint32_t as_u32;
  };
  const std::vector<Case> cases = {
      {2.9, 2, 2},
      {-3, 0, 0},
      {1e30, 18446744073709551615ull, 4294967295u},
      {5e9, 5000000000ull, 4294967295u},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.stored);
    resolver.objects[2] = Dictionary{{"Count", row.stored}};
    EXPECT_EQ(get_u64_at_path(resolver, trailer, {"Root", "Pages", "Count"}).value(), row.as_u64);
    EXPECT_EQ(get_usize_at_path(resolver, trailer, {"Root", "Pages", "Count"}).value(), row.as_u64);
    EXPECT_EQ(get_u32_at_path(resolver, trailer, {"Root", "Pages", "Count"}).value(), row.as_u32);
  }
}

// A bool where a number is expected logs a warning as well as failing. A dictionary read of the
// same value names the full dictionary type as expected.
TEST_F(PathReadTest, WrongKindWarnsAndFails) {
  resolver.objects[2] = Dictionary{{"Count", Object::boolean(true)}};
  LogCapture capture;
  const auto count = get_u64_at_path(resolver, trailer, {"Root", "Pages", "Count"});
  ASSERT_FALSE(count.ok());
  EXPECT_STREQ(count.error().find<PdfError>()->found(), "bool");
  EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"expected u64, found bool"});

  const auto kids = get_dictionary_at_path(resolver, trailer, {"Root", "Pages", "Count"});
  EXPECT_STREQ(kids.error().find<PdfError>()->expected(), "pdfkiln::cos::dictionary::Dictionary");
}

// get_at_path returns the final reference unresolved, while the f64 read follows it to 42.
TEST_F(PathReadTest, ReferenceAtTheEndIsKeptForObjectsAndFollowedForNumbers) {
  resolver.objects[5] = 42;
  resolver.objects[2] = Dictionary{{"Count", IndirectId{5, 0}}};
  EXPECT_EQ(get_at_path(resolver, trailer, {"Root", "Pages", "Count"}).value(), Object(IndirectId{5, 0}));
  EXPECT_EQ(get_f64_at_path(resolver, trailer, {"Root", "Pages", "Count"}).value(), 42);
  // Object 2 was replaced by a dictionary holding only /Count, so /Kids is now missing and reads
  // as null.
  EXPECT_EQ(get_array_at_path(resolver, trailer, {"Root", "Pages", "Kids"}).error().find<PdfError>()->found(),
            std::string("null"));
}

// Here a stream and the number 3 (the value of /Size) each end the walk: a further key reads as
// null with a debug line naming the value reached.
TEST_F(PathReadTest, StreamsAndOtherValuesEndTheWalk) {
  resolver.objects[1] = Dictionary{{"Meta", Stream{Dictionary{{"Length", 3}}, InMemory{{1, 2, 3}}}}};
  LogCapture capture;
  EXPECT_TRUE(get_at_path(resolver, trailer, {"Root", "Meta", "Length"}).value().is_null());
  EXPECT_TRUE(get_at_path(resolver, trailer, {"Size", "Length"}).value().is_null());
  EXPECT_EQ(capture.texts(LogLevel::Debug),
            (std::vector<std::string>{"failed to find /Length in " + resolver.objects[1].as_dictionary()->get("Meta")->text(),
                                      "failed to find /Length in 3"}));
}

// Object 1 refers to itself, so resolving /Root repeats until the lookup limit stops it.
TEST_F(PathReadTest, ReferenceLoopFailsWithTheLookupLimit) {
  resolver.objects[1] = IndirectId{1, 0};
  const auto pages = get_at_path(resolver, trailer, {"Root", "Pages"});
  ASSERT_FALSE(pages.ok());
  EXPECT_EQ(pages.error().text(), "Exceeded indirect pointer limit.");
}

// The NullResolver cannot resolve object 9, so the indirect /Length reads as null and fails as a
// type mismatch.
TEST_F(PathReadTest, NullResolverReadsIndirectLengthAsNull) {
  NullResolver null_resolver;
  const Dictionary stream_dictionary{{"Length", IndirectId{9, 0}}};
  const auto length = get_u64_at_path(null_resolver, stream_dictionary, {"Length"});
  ASSERT_FALSE(length.ok());
  EXPECT_STREQ(length.error().find<PdfError>()->found(), "null");
}

TEST(KeyPath, DisplaysEveryKeyAfterASlash) {
  EXPECT_EQ(KeyPath({"Root", "PieceInfo", "Numbrell", "Fonts"}).display(), "/Root/PieceInfo/Numbrell/Fonts");
}

}  // namespace
}  // namespace pdfkiln::cos
