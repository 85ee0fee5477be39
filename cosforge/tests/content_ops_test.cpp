#include "cosforge/src/content_ops.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cosforge/src/errors.h"
#include "cosforge/src/spaceman.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

class ContentOpsTest : public testing::DocTest {};

TEST_F(ContentOpsTest, MatrixText) {
  std::ostringstream out;
  WriteMatrix(out, Matrix::Translation(36, 740.5));
  out << '|';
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
  EXPECT_TRUE(GetInheritedAttribute(Null(), "Rotate")->IsNull());
  EXPECT_TRUE(GetPageResource(page, ResourceCategory::Font, "F1")->IsNull());

  // Parents that go round in a circle.
  root->Set("Parent", doc->MakeIndirect(page));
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
  EXPECT_EQ(shared->DumpText(), "<</XObject <</Im1 5>>>>");
}

TEST(OperatorTable, DescriptionsAndGroups) {
  const char* const all[] = {
      "\"", "'",  "B",  "F",  "G",  "J",  "K",  "M",  "Q",  "S",  "W",  "b",   "c",   "d",   "f",   "g",   "h",   "i",
      "j",  "k",  "l",  "m",  "n",  "q",  "s",  "v",  "w",  "y",  "B*", "BI",  "BT",  "BX",  "CS",  "DP",  "Do",  "ET",
      "EX", "ID", "MP", "RG", "SC", "T*", "TD", "TJ", "TL", "Tc", "Td", "Tf",  "Tj",  "Tm",  "Tr",  "Ts",  "Tw",  "Tz",
      "W*", "b*", "cm", "cs", "d0", "d1", "f*", "gs", "re", "rg", "ri", "sc",  "sh",  "BDC", "BMC", "EMC", "SCN", "scn"};
  EXPECT_EQ(std::size(all), 72u);
  for (const char* op : all) EXPECT_FALSE(OperatorDescription(op).empty()) << op;
  const struct {
    const char* op;
    const char* description;
  } telling[] = {
      {"q", "Save graphics state"},
      {"Q", "Restore graphics state"},
      {"cm", "Concatenate matrix to current transformation matrix"},
      {"re", "Append rectangle to path"},
      {"Tf", "Set text font and size"},
      {"TJ", "Show text, allowing individual glyph positioning"},
      {"T*", "Move to start of next text line"},
      {"ID", "Begin inline image data"},
      {"scn", "Set color for nonstroking operations (ICCBased and special color spaces)"},
  };
  for (const auto& row : telling) EXPECT_EQ(OperatorDescription(row.op), row.description);
  for (const char* other : {"EI", "BDCX1", "", "x"}) EXPECT_EQ(OperatorDescription(other), "") << other;

  for (const char* op : {"q", "BT", "BX", "BDC", "BMC"}) EXPECT_TRUE(OpensGroup(op) && !ClosesGroup(op)) << op;
  for (const char* op : {"Q", "ET", "EX", "EMC"}) EXPECT_TRUE(ClosesGroup(op) && !OpensGroup(op)) << op;
  for (const char* op : {"Tf", "BDCXX", "EMCEMC", "cm"}) EXPECT_FALSE(OpensGroup(op) || ClosesGroup(op)) << op;
}

class TrackerTest : public testing::DocTest {
 protected:
  TrackerTest() : resources_(Dict()), tracker_(resources_) {}

  std::vector<RefCPtr<Obj>> Track(std::vector<RefCPtr<Obj>> operands, std::string_view op) {
    tracker_.Track(operands, op);
    return operands;
  }

  RefCPtr<Obj> resources_;
  ResourceSpaceTracker tracker_;
};

TEST_F(TrackerTest, SavedSpacesComeBackAtQ) {
  Track({}, "q");
  Track({Name("Pattern")}, "CS");
  Track({}, "q");
  Track({Name("Pattern")}, "cs");
  EXPECT_EQ(tracker_.StrokingKind(), ResourceSpaceTracker::kPatternSpace);
  EXPECT_EQ(tracker_.NonStrokingKind(), ResourceSpaceTracker::kPatternSpace);
  Track({}, "Q");
  EXPECT_EQ(tracker_.NonStrokingKind(), ResourceSpaceTracker::kNamedSpace);
  EXPECT_EQ(tracker_.StrokingKind(), ResourceSpaceTracker::kPatternSpace);
  Track({}, "Q");
  EXPECT_EQ(tracker_.StrokingKind(), ResourceSpaceTracker::kNamedSpace);
  Track({}, "Q");  // nothing saved: nothing happens
  EXPECT_EQ(tracker_.StrokingKind(), ResourceSpaceTracker::kNamedSpace);
}

TEST_F(TrackerTest, NamesBecomeTheirResources) {
  const RefCPtr<Obj> font = doc->MakeIndirect(Dict());
  const RefCPtr<Obj> space = Name("DeviceRGB");
  const RefCPtr<Obj> pattern = doc->MakeIndirect(Dict());
  SetPageResource(resources_, ResourceCategory::Font, "F1", font);
  SetPageResource(resources_, ResourceCategory::ColorSpace, "CS0", space);
  SetPageResource(resources_, ResourceCategory::Pattern, "P0", pattern);
  resources_ = resources_->Get("Resources");
  ResourceSpaceTracker tracker(resources_);
  const auto track = [&](std::vector<RefCPtr<Obj>> operands, std::string_view op) {
    tracker.Track(operands, op);
    return operands;
  };
  EXPECT_EQ(track({Name("F1"), Int(12)}, "Tf")[0], font);
  EXPECT_EQ(track({Name("F2"), Int(12)}, "Tf")[0]->GetName(), "F2");
  EXPECT_EQ(track({Name("CS0")}, "cs")[0], space);
  EXPECT_EQ(track({Name("P0")}, "scn")[0]->GetName(), "P0");  // a named space: P0 is no colour space
  track({Name("Pattern")}, "scn");
  EXPECT_EQ(tracker.NonStrokingKind(), ResourceSpaceTracker::kPatternSpace);
  EXPECT_EQ(track({Int(1), Name("P0")}, "scn")[1], pattern);
  EXPECT_EQ(track({Str("F1")}, "Tf")[0]->GetString(), "F1");  // not a name
  EXPECT_EQ(track({Name("X"), Name("F1")}, "DP")[1]->GetName(), "F1");  // no Properties
}

TEST_F(TrackerTest, ResourcesThatAreNoDictionaryNameNothing) {
  ResourceSpaceTracker tracker(Int(3));
  std::vector<RefCPtr<Obj>> operands = {Name("F1")};
  tracker.Track(operands, "Tf");
  EXPECT_EQ(operands[0]->GetName(), "F1");
}

}  // namespace
}  // namespace Cos
