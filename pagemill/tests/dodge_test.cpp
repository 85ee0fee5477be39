#include "pagemill/src/server/dodge.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pagemill::server {
namespace {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

pdf::PageStack letter_page(double rotate) {
  cos::Dictionary page{{"Type", "Page"}, {"MediaBox", cos::Array{0, 0, 612, 792}}};
  if (rotate != 0) page.insert("Rotate", rotate);
  return {cos::Dictionary{{"Type", "Pages"}}, std::move(page)};
}

struct Written {
  pdf::Matrix dodge;
  std::vector<double> matrix_operands;
  std::string clip;
};

Written dodge_letter(numbrell::Location location, double rotate, double band) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  auto dodge = write_dodge_transform(resolver, letter_page(rotate), location, band, prefix);
  EXPECT_TRUE(dodge.ok()) << (dodge.ok() ? "" : dodge.error().text());
  const std::string text(prefix.bytes().begin(), prefix.bytes().end());
  const auto cm = text.find(" cm\n");
  EXPECT_NE(cm, std::string::npos) << text;
  std::istringstream numbers(text.substr(0, cm));
  std::vector<double> operands;
  for (double n; numbers >> n;) operands.push_back(n);
  return {dodge.ok() ? dodge.value() : pdf::Matrix{}, operands, text.substr(cm + 4)};
}

void expect_near(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "operand " << i;
}

TEST(DodgeTransform, ShrinksTheContentAwayFromTheStampsBand) {
  struct Case {
    numbrell::Location location;
    double rotate;
    std::vector<double> matrix;
  };
  const double s = 744.0 / 792.0;
  const double r = 564.0 / 612.0;
  const Case cases[] = {
      // The letter case: distance 36 plus one 12-point line.
      {numbrell::BottomCenter, 0, {s, 0, 0, s, 18.54545, 48}},
      {numbrell::TopRight, 0, {s, 0, 0, s, 18.54545, 0}},
      {numbrell::BottomLeft, 0, {s, 0, 0, s, 18.54545, 48}},
      {static_cast<numbrell::Location>(7), 0, {s, 0, 0, s, 18.54545, 48}},
      // Turned a quarter clockwise, the viewer's bottom edge is the page's right edge.
      {numbrell::BottomCenter, 90, {r, 0, 0, r, 0, (792 - 792 * r) / 2}},
      {numbrell::TopCenter, 90, {r, 0, 0, r, 48, (792 - 792 * r) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "location " << c.location << " rotate " << c.rotate);
    const Written written = dodge_letter(c.location, c.rotate, 48);
    expect_near(written.matrix_operands, c.matrix, 1e-4);
    EXPECT_EQ(written.clip, "0 0 612 792 re W n\n");
  }
}

TEST(DodgeTransform, LetterPrefixReadsAsTheShortestFloatForms) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  ASSERT_TRUE(write_dodge_transform(resolver, letter_page(0), numbrell::BottomCenter, 48, prefix).ok());
  const std::string text(prefix.bytes().begin(), prefix.bytes().end());
  EXPECT_EQ(text.substr(0, 7), "0.93939") << text;
  EXPECT_NE(text.find(" 0 0 0.93939"), std::string::npos) << text;
  EXPECT_NE(text.find(" 18.545"), std::string::npos) << text;
  EXPECT_NE(text.find(" 48 cm\n0 0 612 792 re W n\n"), std::string::npos) << text;
}

TEST(DodgeTransform, PageWithoutVisibleBoxFails) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  const pdf::PageStack stack{cos::Dictionary{{"Type", "Page"}}};
  EXPECT_FALSE(write_dodge_transform(resolver, stack, numbrell::BottomCenter, 48, prefix).ok());
}

}  // namespace
}  // namespace pagemill::server
