// Object graphs that would make a walk run for ever: cycles of objects holding one
// another are refused when they would be made, and comparisons that go round through
// references stop with an error.
#include <gtest/gtest.h>

#include "cosforge/src/errors.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

class CyclesTest : public testing::DocTest {};

TEST_F(CyclesTest, ADictionaryCannotHoldItself) {
  const RefCPtr<Obj> dict = Dict();
  EXPECT_EQ(testing::ThrownText<ContainSelfError>([&] { dict->Set("Self", dict); }),
            "This object cannot contain itself.\n<<>>");
  EXPECT_FALSE(dict->Has("Self"));
  EXPECT_EQ(dict->DumpText(), "<<>>");
}

TEST_F(CyclesTest, NoCycleThroughOtherContainers) {
  const RefCPtr<Obj> dict = Dict();
  const RefCPtr<Obj> array = Array();
  dict->Set("A", array);
  EXPECT_THROW(array->Append(dict), ContainSelfError);

  const RefCPtr<Obj> outer = Dict();
  const RefCPtr<Obj> middle = Dict();
  outer->Set("M", middle);
  EXPECT_THROW(middle->Set("O", outer), ContainSelfError);

  const RefCPtr<Obj> stream = doc->NewStream("x");
  EXPECT_THROW(stream->GetDict()->Set("Me", stream), ContainSelfError);

  // An indirect object set as it is, not as a reference, is held all the same.
  const RefCPtr<Obj> indirect = Dict();
  doc->MakeIndirect(indirect);
  EXPECT_THROW(indirect->Set("Self", indirect), ContainSelfError);
  EXPECT_EQ(outer->DumpText(), "<</M <<>>>>");
}

TEST_F(CyclesTest, SharingWithoutACycleIsAllowed) {
  const RefCPtr<Obj> shared = Dict();
  shared->Set("V", Int(1));
  const RefCPtr<Obj> holder = Dict();
  holder->Set("A", shared);
  holder->Set("B", shared);
  EXPECT_EQ(holder->DumpText(), "<</A <</V 1>> /B <</V 1>>>>");
}

TEST_F(CyclesTest, AnArrayHoldingItselfThroughAReference) {
  const RefCPtr<Obj> array = Array();
  const RefCPtr<Obj> reference = doc->MakeIndirect(array);
  array->Append(reference);
  EXPECT_EQ(array->DumpText(), "[2 0 R]");
  EXPECT_TRUE(array->IsDirty());
  EXPECT_EQ(array->Compare(*reference), 0);
  EXPECT_EQ(array->Compare(*array), 0);
  const RefCPtr<Obj> copy = array->Duplicate();
  EXPECT_EQ(copy->DumpText(), "[2 0 R]");

  // [2 0 R] against [[5]] goes round once and ends on a kind difference.
  const RefCPtr<Obj> nested = Array();
  const RefCPtr<Obj> inner = Array();
  inner->Append(Int(5));
  nested->Append(inner);
  EXPECT_EQ(array->Compare(*nested), -1);

  // [2 0 R] against [[[...]]] that never bottoms out: two arrays naming each other.
  const RefCPtr<Obj> first = Array();
  const RefCPtr<Obj> second = Array();
  first->Append(doc->MakeIndirect(second));
  second->Append(doc->MakeIndirect(first));
  EXPECT_EQ(testing::ThrownText<ContainSelfError>([&] { first->Compare(*second); }),
            "This object cannot contain itself.\n3 0 R");
  EXPECT_THROW(array->Compare(*first), ContainSelfError);
}

TEST_F(CyclesTest, DictionariesNamingEachOther) {
  const RefCPtr<Obj> a = Dict();
  const RefCPtr<Obj> b = Dict();
  a->Set("Next", doc->MakeIndirect(b));
  b->Set("Next", doc->MakeIndirect(a));
  EXPECT_THROW(a->Compare(*b), ContainSelfError);
  EXPECT_EQ(a->Compare(*a), 0);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_EQ(a->DumpText(), "<</Next 2 0 R>>");
}

}  // namespace
}  // namespace Cos
