/*
 * Tests how a matrix is written as text and how page attributes and resources are found and set
 * through the chain of Parent references.
 */
#include "cosforge/src/content_ops.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cosforge/src/errors.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

class ContentOpsTest : public testing::DocTest {};

TEST_F(ContentOpsTest, MatrixText) {
  std::ostringstream out;
  WriteMatrix(out, Matrix::Translation(36, 740.5));
  out << '|';
  // -0.0 keeps its sign as "-0", while 1e-7 rounds to "0" at six decimals.
  WriteMatrix(out, {0.5, -0.0, 1e-7, 2, 595.27559, -841.889763});
  EXPECT_EQ(out.str(), "1 0 0 1 36 740.5|0.5 -0 0 2 595.27559 -841.889763");
}

TEST_F(ContentOpsTest, InheritedAttributes) {
  const RefCPtr<Obj> root = Dict();
  const RefCPtr<Obj> resources = Dict();
  root->Set("Resources", resources);
  const RefCPtr<Obj> middle = Dict();
  middle->Set("Parent", doc->MakeIndirect(root));
  const RefCPtr<Obj> page = Dict();
  page->Set("Parent", doc->MakeIndirect(middle));
  EXPECT_EQ(GetInheritedAttribute(page, "Resources"), resources);
  EXPECT_TRUE(GetInheritedAttribute(page, "Rotate")->IsNull());
  // A null page has no attributes, and the lookup returns null instead of failing.
  EXPECT_TRUE(GetInheritedAttribute(Null(), "Rotate")->IsNull());
  EXPECT_TRUE(GetPageResource(page, ResourceCategory::Font, "F1")->IsNull());

  // Parents that go round in a circle.
  root->Set("Parent", doc->MakeIndirect(page));
  // Root's Parent now leads back to page, so the walk page, middle, root, page would repeat; a
  // search for a missing key throws instead of looping.
  EXPECT_THROW(GetInheritedAttribute(page, "Rotate"), ContainSelfError);
}

TEST_F(ContentOpsTest, SettingResources) {
  const RefCPtr<Obj> page = Dict();
  const RefCPtr<Obj> font = doc->MakeIndirect(Dict());
  SetPageResource(page, ResourceCategory::Font, "NBL", font);
  EXPECT_EQ(page->DumpText(), "<</Resources <</Font <</NBL 2 0 R>>>>>>");
  EXPECT_EQ(GetPageResource(page, ResourceCategory::Font, "NBL"), font);

  // A page that inherits its resources adds to the ancestor's dictionary.
  const RefCPtr<Obj> parent = Dict();
  const RefCPtr<Obj> shared = Dict();
  parent->Set("Resources", shared);
  const RefCPtr<Obj> child = Dict();
  child->Set("Parent", doc->MakeIndirect(parent));
  SetPageResource(child, ResourceCategory::XObject, "Im1", Int(5));
  EXPECT_FALSE(child->Has("Resources"));
  // The shared dictionary now holds only the XObject entry, so the setter wrote into the
  // ancestor's own dictionary, not into a copy.
  EXPECT_EQ(shared->DumpText(), "<</XObject <</Im1 5>>>>");
}

}  // namespace
}  // namespace Cos
