/*
 * Tests the page-geometry helpers on a PageStack whose front is the parent and whose back is the
 * page. The helpers decide which keys inherit, where a null or dangling value falls through to the
 * parent, and how the visible box is chosen and normalized. They also read /Rotate and place a
 * text block with text_block_matrix. Every call uses cos::NullResolver, under which the tests
 * expect a reference such as 99 0 R to count as no value.
 */
#include "pdfkiln/src/pdf/page_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

using cos::Array;
using cos::Dictionary;
using cos::Object;

cos::NullResolver resolver;

// Parent first and page last, so the page is the stack's back.
PageStack page(Dictionary page_dict, Dictionary parent = {}) { return {std::move(parent), std::move(page_dict)}; }

// Compares a to f one by one, within 1e-9 each.
void expect_near(const Matrix& got, const Matrix& want) {
  const double g[] = {got.a, got.b, got.c, got.d, got.e, got.f};
  const double w[] = {want.a, want.b, want.c, want.d, want.e, want.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << "element " << i;
}

TEST(PageGeometry, InheritableKeys) {
  for (const char* key : {"Rotate", "CropBox", "MediaBox", "Resources"}) EXPECT_TRUE(is_inheritable_page_key(key));
  // The match is case-sensitive, so "rotate" is not inheritable.
  for (const char* key : {"TrimBox", "Contents", "rotate", "Annots"}) EXPECT_FALSE(is_inheritable_page_key(key));
}

TEST(PageGeometry, AttributesComeFromThePageFirst) {
  const PageStack inherited = page({}, {{"Rotate", 90}, {"TrimBox", Array{0, 0, 10, 10}}});
  EXPECT_EQ(page_rotation(resolver, inherited), 90);
  // TrimBox does not inherit, so a parent's value is not seen.
  EXPECT_EQ(page_attribute(inherited, "TrimBox"), Object());
  EXPECT_EQ(page_rotation(resolver, page({{"Rotate", 180}}, {{"Rotate", 90}})), 180);
  support::LogCapture log;
  // A /Rotate that is not a number logs one warning and reads as 0.
  EXPECT_EQ(page_rotation(resolver, page({{"Rotate", Object("x")}})), 0);
  EXPECT_EQ(log.texts(support::LogLevel::Warn), std::vector<std::string>{"expected f64, found /name"});
  EXPECT_EQ(page_rotation(resolver, {}), 0);
  EXPECT_EQ(page_attribute(page({{"Contents", cos::IndirectId{7, 0}}}), "Contents"),
            Object(cos::IndirectId{7, 0}));
}

// Readers take a null value, or a reference to nothing, for no value: an inheritable
// attribute then comes from the parent.
TEST(PageGeometry, ANullAttributeIsInherited) {
  const Object letter = Array{0, 0, 612, 792};
  const Object fonts = Dictionary{{"Font", Dictionary{}}};
  for (const Object& none : {Object(), Object(cos::IndirectId{99, 0})}) {
    SCOPED_TRACE(none.text());
    const PageStack stack = page({{"MediaBox", none}, {"Rotate", none}, {"Resources", none}, {"Contents", none}},
                                 {{"MediaBox", letter}, {"Rotate", 90}, {"Resources", fonts}});
    EXPECT_EQ(page_visible_box(resolver, stack).value(), (Rectangle{0, 0, 612, 792}));
    EXPECT_EQ(page_rotation(resolver, stack), 90);
    ASSERT_NE(find_page_attribute(resolver, stack, "Resources"), nullptr);
    EXPECT_EQ(*find_page_attribute(resolver, stack, "Resources"), fonts);
    // /Contents does not inherit, so a null page value leaves nothing at all.
    EXPECT_EQ(find_page_attribute(resolver, stack, "Contents"), nullptr);
  }
  // page_attribute takes no resolver, yet it also passes over the null and returns the parent's
  // value.
  EXPECT_EQ(page_attribute(page({{"Resources", Object()}}, {{"Resources", fonts}}), "Resources"), fonts);
}

TEST(PageGeometry, VisibleBox) {
  const Object letter = Array{0, 0, 612, 792};
  // A crop box larger than the media box is cut down to it, giving the overlap of the two.
  EXPECT_EQ(page_visible_box(resolver, page({{"CropBox", Array{0, 0, 700, 900}}, {"MediaBox", letter}})).value(),
            (Rectangle{0, 0, 612, 792}));
  EXPECT_EQ(page_visible_box(resolver, page({{"MediaBox", letter}})).value(), (Rectangle{0, 0, 612, 792}));
  EXPECT_EQ(page_visible_box(resolver, page({{"MediaBox", letter}}, {{"CropBox", Array{10, 10, 100, 100}}})).value(),
            (Rectangle{10, 10, 100, 100}));
  // A crop box that is null or no rectangle leaves the media box.
  EXPECT_EQ(page_visible_box(resolver, page({{"CropBox", Object()}, {"MediaBox", letter}})).value(),
            (Rectangle{0, 0, 612, 792}));
  EXPECT_EQ(page_visible_box(resolver, page({{"CropBox", "Whole"}, {"MediaBox", letter}})).value(),
            (Rectangle{0, 0, 612, 792}));
  // With no /MediaBox anywhere, the visible box is an error.
  EXPECT_FALSE(page_visible_box(resolver, page({})).ok());
}

TEST(PageGeometry, UprightBoxIsTheVisibleBoxAsDisplayed) {
  const Object letter = Array{0, 0, 612, 792};
  // Turned 90 degrees, the upright box swaps sides and becomes 792 wide and 612 high.
  const auto turned = page_upright(resolver, page({{"MediaBox", letter}, {"Rotate", 90}}));
  ASSERT_TRUE(turned.ok());
  EXPECT_NEAR(turned->box.x1, 0, 1e-9);
  EXPECT_NEAR(turned->box.x2, 792, 1e-9);
  EXPECT_NEAR(turned->box.y2, 612, 1e-9);
  const auto cropped = page_upright(resolver, page({{"MediaBox", letter}, {"CropBox", Array{10, 20, 110, 70}}}));
  ASSERT_TRUE(cropped.ok());
  EXPECT_NEAR(cropped->box.width(), 100, 1e-9);
  EXPECT_NEAR(cropped->box.height(), 50, 1e-9);
  // box has the cropped size of 100 by 50, while visible keeps the crop box in page coordinates.
  EXPECT_EQ(cropped->visible, (Rectangle{10, 20, 110, 70}));
  EXPECT_FALSE(page_upright(resolver, page({})).ok());
}

// On a 612 by 792 page with margin 36, a 100 by 20 block is placed as follows. Centred gives x =
// (612 - 100) / 2 = 256. Right-aligned gives 612 - 36 - 100 = 476. Top gives y = 792 - 36 - 12 =
// 744. Bottom gives 36 + 20 - 12 = 44, so the origin sits 12 below the block's top edge.
TEST(PageGeometry, TextBlockMatrixOnUnrotatedPage) {
  const PageStack letter = page({{"MediaBox", Array{0, 0, 612, 792}}});
  const BlockSize block{100, 20};
  const struct {
    bool top;
    TextAlignment alignment;
    Matrix expected;
  } cases[] = {
      {false, TextAlignment::Center, {1, 0, 0, 1, 256, 44}},
      {true, TextAlignment::Right, {1, 0, 0, 1, 476, 744}},
      {true, TextAlignment::Left, {1, 0, 0, 1, 36, 744}},
  };
  for (const auto& c : cases) {
    const Matrix m =
        text_block_matrix(page_upright(resolver, letter).value(), block, c.top, c.alignment, 36, 12).value();
    expect_near(m, c.expected);
  }
}

TEST(PageGeometry, TextBlockMatrixOnRotatedPage) {
  const PageStack rotated = page({{"MediaBox", Array{0, 0, 612, 792}}}, {{"Rotate", 90}});
  const Matrix m =
      text_block_matrix(page_upright(resolver, rotated).value(), {100, 20}, false, TextAlignment::Center, 36, 12)
          .value();
  // Upright, the page is 792 wide, so centring gives x = (792 - 100) / 2 = 346 at y = 44. The
  // matrix maps (u, v) to (612 - v, u), which gives e = 612 - 44 = 568 and f = 346.
  expect_near(m, {0, 1, -1, 0, 568, 346});
}

// As viewers read /Rotate: modulo 360, and no multiple of 90 counts as 0.
TEST(PageGeometry, RotationIsReadAsViewersReadIt) {
  // 180.5, infinity and NaN all read as 0, and -90 reads as 270.
  const std::pair<double, double> cases[] = {{90, 90},   {450, 90}, {-90, 270}, {-450, 270}, {45, 0},
                                             {360, 0},   {-720, 0}, {180.5, 0}, {INFINITY, 0}, {NAN, 0}};
  for (const auto& [written, read] : cases)
    EXPECT_EQ(page_rotation(resolver, page({{"Rotate", written}})), read) << written;
}

TEST(PageGeometry, APageTurnedByNoMultipleOf90IsPlacedUnturned) {
  for (const double degrees : {45.0, double(INFINITY)}) {
    const PageStack turned = page({{"MediaBox", Array{0, 0, 612, 792}}, {"Rotate", degrees}});
    const Matrix m =
        text_block_matrix(page_upright(resolver, turned).value(), {100, 20}, false, TextAlignment::Center, 36, 12)
            .value();
    expect_near(m, {1, 0, 0, 1, 256, 44});
    VectorSink sink;
    // Writing the matrix as operands must succeed here too, even with an infinite /Rotate.
    EXPECT_TRUE(m.write_operands(sink).ok());
  }
}

TEST(PageGeometry, BoxesWrittenWithTheirCornersInAnyOrderAreNormalized) {
  // The same corners are written in three orders, and each must give the same box and placement.
  const Object corners[] = {Array{612, 792, 0, 0}, Array{0, 792, 612, 0}, Array{612, 0, 0, 792}};
  for (const Object& media : corners) {
    const PageStack stack = page({{"MediaBox", media}});
    EXPECT_EQ(page_visible_box(resolver, stack).value(), (Rectangle{0, 0, 612, 792})) << media.text();
    const Matrix m =
        text_block_matrix(page_upright(resolver, stack).value(), {100, 20}, false, TextAlignment::Center, 36, 12)
            .value();
    expect_near(m, {1, 0, 0, 1, 256, 44});
  }
  // Both boxes have swapped corners, and the crop box lies inside the media box, so it is used as
  // it is once normalized.
  const PageStack cropped = page({{"MediaBox", Array{0, 792, 612, 0}}, {"CropBox", Array{562, 50, 50, 742}}});
  EXPECT_EQ(page_visible_box(resolver, cropped).value(), (Rectangle{50, 50, 562, 742}));
}

}  // namespace
}  // namespace pdfkiln::pdf
