/*
 * Exercises the object model: dictionaries, arrays, names, numbers, strings, nulls, streams and
 * indirect references, all built through the DocTest fixture. The tests cover lookup, key order,
 * containment rules, number conversion, ordering by Compare, copies within and across documents,
 * merging, stream readers and object numbering. The fixture's document already has its root as
 * object 1. The first object a test makes indirect therefore gets number 2, which is why dumps
 * show "2 0 R".
 */
#include "cosforge/src/obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cosforge/src/errors.h"
#include "cosforge/src/mem_reader.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

using testing::ThrownText;

class ObjTest : public testing::DocTest {
 protected:
  // Collects the keys in the order Entries yields them, so tests can check insertion order.
  std::vector<std::string> Keys(const RefCPtr<Obj>& dict) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : dict->Entries()) keys.push_back(key);
    return keys;
  }
};

// Getting an absent key does not throw and does not add the key; it returns a fresh null of the
// same document. A null that was set explicitly does count as an entry.
TEST_F(ObjTest, AbsentKeyGivesANewNullOfTheDocument) {
  const RefCPtr<Obj> dict = Dict();
  const RefCPtr<Obj> absent = dict->Get("Missing");
  EXPECT_TRUE(absent->IsNull());
  EXPECT_EQ(&absent->GetDoc(), &*doc);
  EXPECT_FALSE(dict->Has("Missing"));
  dict->Set("Nothing", Null());
  EXPECT_TRUE(dict->Has("Nothing"));
  EXPECT_EQ(dict->Size(), 1u);
}

// Setting an existing key removes it from its place and appends it: A, B, then A again leaves the
// order B, A.
TEST_F(ObjTest, SettingAKeyAgainMovesItToTheEnd) {
  const RefCPtr<Obj> dict = Dict();
  dict->Set("A", Int(1));
  dict->Set("B", Int(2));
  dict->Set("A", Int(3));
  EXPECT_EQ(Keys(dict), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(dict->DumpText(), "<</B 2 /A 3>>");
  EXPECT_EQ(dict->Get("A")->GetInteger(), 3);
}

TEST_F(ObjTest, InsertionRules) {
  const RefCPtr<Obj> element = Name("E");
  const RefCPtr<Obj> first = Array();
  const RefCPtr<Obj> second = Array();
  first->Append(element);
  // A direct object may have only one container.
  EXPECT_THROW(second->Append(element), AlreadyContainedError);
  // A rejected append leaves the array unchanged, so its size stays 1.
  EXPECT_THROW(first->Append(first), ContainSelfError);
  EXPECT_EQ(first->Size(), 1u);

  const RefCPtr<Obj> indirect = Dict();
  doc->MakeIndirect(indirect);
  // An indirect object may appear more than once, because the array holds references to it. Each
  // reference is a distinct object that compares equal to its target.
  second->Append(indirect);
  second->Prepend(indirect);
  EXPECT_EQ(second->DumpText(), "[2 0 R 2 0 R]");
  EXPECT_EQ(second->Get(0u)->Compare(*indirect), 0);
  EXPECT_NE(second->Get(0u), indirect);

  const testing::ClosingDoc other;
  const RefCPtr<Obj> foreign(other->NewArray());
  RefCPtr<Obj>(other->NewArray())->Append(foreign);  // contained as well: the document test comes first
  EXPECT_THROW(first->Append(foreign), DocMismatchError);
}

TEST_F(ObjTest, NumbersFromIntegersAndDoubles) {
  EXPECT_EQ(Int(7)->GetDouble(), 7.0);
  // GetInteger truncates toward zero (-2.75 gives -2). It clamps values outside the int32 range to
  // that range's limits and gives 0 for NaN.
  EXPECT_EQ(Real(-2.75, "-2.75")->GetInteger(), -2);
  EXPECT_EQ(Real(2.75, "2.75")->GetInteger(), 2);
  EXPECT_EQ(Real(1e10, "10000000000")->GetInteger(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Real(-1e10, "-10000000000")->GetInteger(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Real(std::nan(""), "nan")->GetInteger(), 0);
  EXPECT_EQ(Int(-5)->DumpText(), "-5");
}

TEST_F(ObjTest, CompareOrdersValues) {
  const auto array = [&](std::initializer_list<int> values) {
    const RefCPtr<Obj> made = Array();
    for (int value : values) made->Append(Int(value));
    return made;
  };
  // Arrays compare element by element, then by length. {1,2} is less than {1,2,3}, but {1,3} is
  // greater than {1,2,3} because 3 against 2 decides before length matters.
  EXPECT_EQ(array({1, 2})->Compare(*array({1, 2, 3})), -1);
  EXPECT_EQ(array({1, 2, 3})->Compare(*array({1, 2})), 1);
  EXPECT_EQ(array({1, 3})->Compare(*array({1, 2, 3})), 1);
  EXPECT_EQ(array({})->Compare(*array({})), 0);

  const RefCPtr<Obj> plain = Dict();
  plain->Set("A", Int(1));
  const RefCPtr<Obj> with_null = Dict();
  with_null->Set("Z", Null());
  with_null->Set("A", Int(1));
  with_null->Set("B", Null());
  // Entries whose value is null are ignored, so {A 1} equals {Z null, A 1, B null}. Adding C 0
  // then makes with_null the greater one.
  EXPECT_EQ(plain->Compare(*with_null), 0);
  EXPECT_EQ(with_null->Compare(*plain), 0);
  with_null->Set("C", Int(0));
  EXPECT_EQ(plain->Compare(*with_null), -1);
  EXPECT_EQ(with_null->Compare(*plain), 1);
  const RefCPtr<Obj> other_key = Dict();
  other_key->Set("B", Int(1));
  // With equal values, the keys decide: A sorts before B.
  EXPECT_EQ(plain->Compare(*other_key), -1);

  // Values of different kinds compare by kind rank, and Number ranks after Name.
  EXPECT_EQ(Int(1)->Compare(*Name("N")), 1);
  EXPECT_EQ(Name("N")->Compare(*Int(1)), -1);
  EXPECT_EQ(Str("ab")->Compare(*Str("abc")), -1);
  EXPECT_EQ(Str("\xE9")->Compare(*Str("z")), 1);  // bytes compare unsigned
  EXPECT_EQ(Name("B")->Compare(*Name("A")), 1);
  // NaN compares equal to 3 rather than ordering either way.
  EXPECT_EQ(Real(std::nan(""), "nan")->Compare(*Int(3)), 0);
  EXPECT_EQ(Null()->Compare(*Null()), 0);
}

TEST_F(ObjTest, CompareRanksKindsByClassName) {
  // Array < DictBase < Name < Null < Number < Stream < String
  const std::vector<RefCPtr<Obj>> ranked = {Array(), Dict(), Name("N"), Null(),
                                            Int(0),  doc->NewStream(""), Str("s")};
  // Every pair is checked in both directions, so each kind is below all later ones and above all
  // earlier ones.
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    for (std::size_t j = i + 1; j < ranked.size(); ++j) {
      EXPECT_EQ(ranked[i]->Compare(*ranked[j]), -1) << i << " " << j;
      EXPECT_EQ(ranked[j]->Compare(*ranked[i]), 1) << j << " " << i;
    }
  }
  // A reference compares as what it names, except to a stream, which ranks it between
  // Number and Stream.
  const RefCPtr<Obj> reference = doc->MakeIndirect(Str("s"));
  EXPECT_EQ(reference->Compare(*Int(0)), 1);
  EXPECT_EQ(Int(0)->Compare(*reference), -1);
  EXPECT_EQ(Str("s")->Compare(*reference), 0);
  EXPECT_EQ(doc->NewStream("")->Compare(*reference), 1);
}

TEST_F(ObjTest, ReferencesAnswerForTheirTarget) {
  const RefCPtr<Obj> target = Str("text");
  const RefCPtr<Obj> reference = doc->MakeIndirect(target);
  // The kind test on the reference itself is false, although the getters below forward to the
  // target string.
  EXPECT_FALSE(reference->IsString());
  EXPECT_EQ(reference->GetString(), "text");
  EXPECT_TRUE(reference->IsLiteral());
  EXPECT_EQ(reference->Compare(*target), 0);
  EXPECT_EQ(reference->Size(), 1u);
  EXPECT_EQ(reference->DumpText(), "2 0 R");
  EXPECT_EQ(reference->Deref(), target);
  // The target is a string, so asking the reference for a name throws.
  EXPECT_THROW(reference->GetName(), NotNameError);

  const RefCPtr<Obj> dict = Dict();
  const RefCPtr<Obj> dict_ref = doc->MakeIndirect(dict);
  // Set through a reference writes into the target dictionary, and IsDict on the reference reports
  // true.
  dict_ref->Set("K", Int(4));
  EXPECT_TRUE(dict_ref->IsDict());
  EXPECT_EQ(dict->Get("K")->GetInteger(), 4);
  EXPECT_EQ(dict_ref->GetDict(), dict);
}

TEST_F(ObjTest, DuplicatesCompareEqual) {
  const RefCPtr<Obj> inner = Dict();
  inner->Set("Name", Name("A B"));
  inner->Set("Ref", doc->MakeIndirect(Int(3)));
  const RefCPtr<Obj> outer = Array();
  outer->Append(inner);
  outer->Append(Str("(x)"));
  outer->Append(Null());
  outer->Append(Real(0.5, "0.5"));
  // Duplicate copies direct containers deeply, so the copied inner dictionary is a new object.
  // References are kept as the same object number, which keeps both dumps identical.
  const RefCPtr<Obj> copy = outer->Duplicate();
  EXPECT_EQ(copy->Compare(*outer), 0);
  EXPECT_EQ(copy->DumpText(), outer->DumpText());
  EXPECT_NE(copy->Get(0u), inner);
  // Changing the copy's inner dictionary leaves the original's entry as "A B".
  copy->Get(0u)->Set("Name", Name("Other"));
  EXPECT_EQ(inner->Get("Name")->GetName(), "A B");
}

TEST_F(ObjTest, CloneIntoAnotherDocument) {
  const testing::ClosingDoc other;
  const RefCPtr<Obj> dict = Dict();
  dict->Set("Kids", Array());
  dict->Get("Kids")->Append(Int(1));
  // Clone rebuilds the whole tree in the other document, down to the nested integer.
  const RefCPtr<Obj> copy = dict->Clone(*other);
  EXPECT_EQ(&copy->GetDoc(), &*other);
  EXPECT_EQ(&copy->Get("Kids")->Get(0u)->GetDoc(), &*other);
  EXPECT_EQ(copy->DumpText(), "<</Kids [1]>>");
}

// A stream's copy is a new indirect object, as every stream of a file is, with a
// dictionary of its own and the same bytes; an array's copy refers to it.
TEST_F(ObjTest, CloneOfAStreamIsANewIndirectStreamWithTheSameBytes) {
  const RefCPtr<Obj> array = Array();
  // The array holds the stream directly, and its dump shows the stream inline. In the copy, that
  // element becomes a reference to a new indirect stream, numbered 2.
  array->Append(doc->NewStream("0123456789"));
  const RefCPtr<Obj> copy = array->Duplicate();
  EXPECT_EQ(copy->DumpText(), "[2 0 R]");
  const RefCPtr<Obj> stream = copy->Get(0u)->Deref();
  EXPECT_TRUE(stream->IsDirty());
  // The copy's dictionary is its own: adding Extra changes only the copy's dump, while the
  // original keeps just Length.
  stream->GetDict()->Set("Extra", Int(1));
  EXPECT_EQ(array->DumpText(), "[<</Length 10>> stream ...]");
  EXPECT_EQ(stream->DumpText(), "<</Length 10 /Extra 1>> stream ...");
  char buffer[16];
  // The buffer is larger than the 10 bytes, so Read returns 10 and the string holds exactly the
  // stream's bytes.
  EXPECT_EQ(std::string(buffer, stream->GetReaderFactory().CreateReader()->Read(buffer, 16)), "0123456789");
}

TEST_F(ObjTest, MergeAllAndMergeMissing) {
  const RefCPtr<Obj> target = Dict();
  target->Set("Keep", Int(1));
  target->Set("Empty", Null());
  target->Set("Linked", doc->MakeIndirect(Null()));
  const RefCPtr<Obj> source = Dict();
  source->Set("Keep", Int(9));
  source->Set("Empty", Int(8));
  source->Set("Linked", Int(7));
  source->Set("New", Int(6));
  // MergeMissing adds absent keys and replaces entries whose value is a direct null, here New and
  // Empty, giving 2. A reference to a null counts as present, so Linked is kept. The replaced
  // Empty moves to the end, as any re-set key does.
  EXPECT_EQ(target->MergeMissing(*source), 2u);
  EXPECT_EQ(target->DumpText(), "<</Keep 1 /Linked 2 0 R /Empty 8 /New 6>>");
  // MergeAll sets all four source keys, re-appending them in source order.
  EXPECT_EQ(target->MergeAll(*source), 4u);
  EXPECT_EQ(target->DumpText(), "<</Keep 9 /Empty 8 /Linked 7 /New 6>>");
  // Merged values are new objects, not shared with the source.
  EXPECT_NE(target->Get("New"), source->Get("New"));
  EXPECT_EQ(target->MergeAll(*target), 4u);  // merging with itself ends
  // A source that is not a dictionary throws NotDictError.
  EXPECT_THROW(target->MergeAll(*Int(1)), NotDictError);
}

TEST_F(ObjTest, Streams) {
  const RefCPtr<Obj> stream = doc->NewStream("0123456789");
  EXPECT_EQ(stream->DumpText(), "<</Length 10>> stream ...");
  EXPECT_EQ(RefCPtr<Obj>(doc->NewStream(""))->DumpText(), "<</Length 0>> stream ...");
  EXPECT_TRUE(stream->IsStream());
  // Length is set from the bytes given to NewStream.
  EXPECT_EQ(stream->GetDict()->Get("Length")->GetInteger(), 10);
  // Each reader from the factory keeps its own position. The first reads 8 bytes, then the
  // remaining 2, then 0 at the end, whatever the second reader has done.
  const std::unique_ptr<Reader> first = stream->GetReaderFactory().CreateReader();
  const std::unique_ptr<Reader> second = stream->GetReaderFactory().CreateReader();
  char buffer[8];
  ASSERT_EQ(first->Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  ASSERT_EQ(second->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "012");
  ASSERT_EQ(first->Read(buffer, 8), 2u);
  EXPECT_EQ(first->Read(buffer, 8), 0u);
}

TEST_F(ObjTest, StreamDictionaryMustBeDirectAndOfTheSameDocument) {
  const RefCPtr<Obj> indirect = Dict();
  const RefCPtr<Obj> reference = doc->MakeIndirect(indirect);
  const testing::ClosingDoc other;
  const RefCPtr<Obj> foreign(new DictBase(*other));
  // A stream's dictionary is rejected when it is indirect, a reference, owned by another document,
  // or not a dictionary at all. `indirect` is rejected because MakeIndirect at the top made it
  // indirect.
  for (const RefCPtr<Obj>& dict : {indirect, reference, foreign, Array()})
    EXPECT_THROW(RefCPtr<Obj>(new Stream(*doc, dict)), BadStreamDictError) << dict->DumpText();
}

TEST_F(ObjTest, DirtyAndShared) {
  const RefCPtr<Obj> name = Name("N");
  // New objects report dirty.
  EXPECT_TRUE(name->IsDirty());
  // IsShared becomes true once a second RefCPtr or a container entry also holds the object. An
  // element appended from a temporary has only its container, so it is not shared.
  EXPECT_FALSE(name->IsShared());
  const RefCPtr<Obj> again = name;
  EXPECT_TRUE(name->IsShared());
  const RefCPtr<Obj> array = Array();
  array->Append(Int(1));
  EXPECT_FALSE(array->IsShared());
  const RefCPtr<Obj> dict = Dict();
  dict->Set("N", name);
  EXPECT_TRUE(dict->IsShared());
  // The reference returned by MakeIndirect reports not dirty.
  EXPECT_FALSE(RefCPtr<Obj>(doc->MakeIndirect(Int(1)))->IsDirty());
}

TEST_F(ObjTest, ElementsAndEmptiness) {
  const RefCPtr<Obj> dict = Dict();
  dict->Set("B", Int(2));
  dict->Set("A", Int(1));
  const std::vector<RefCPtr<Obj>> values = dict->Elements();
  ASSERT_EQ(values.size(), 2u);
  // A dictionary's Elements are its values in insertion order, so B's 2 comes first.
  EXPECT_EQ(values[0]->GetInteger(), 2);
  EXPECT_TRUE(Null()->Elements().empty());
  const RefCPtr<Obj> name = Name("N");
  // Null has no elements, while a non-container object gives itself as its only element.
  EXPECT_EQ(name->Elements(), std::vector<RefCPtr<Obj>>{name});
  EXPECT_TRUE(Null()->IsEmpty());
  EXPECT_EQ(Null()->Size(), 0u);
  EXPECT_FALSE(Name("N")->IsEmpty());
  EXPECT_TRUE(Dict()->IsEmpty());
  // A stream counts as non-empty even with no bytes, unlike null or an empty dictionary.
  EXPECT_FALSE(doc->NewStream("")->IsEmpty());
}

TEST_F(ObjTest, OffsetsOnlyForIndirectObjects) {
  const RefCPtr<Obj> dict = Dict();
  // Only indirect objects track an offset; on a direct object SetOffset throws until MakeIndirect
  // is called.
  EXPECT_THROW(dict->SetOffset(5), NoOffsetError);
  doc->MakeIndirect(dict);
  dict->SetOffset(5);
  EXPECT_EQ(dict->GetOffset(), 5u);
}

TEST_F(ObjTest, MakeIndirectKeepsAnExistingKey) {
  const RefCPtr<Obj> dict = Dict();
  const RefCPtr<Obj> first = doc->MakeIndirect(dict);
  const RefCPtr<Obj> second = doc->MakeIndirect(dict);
  const RefCPtr<Obj> of_reference = doc->MakeIndirect(first);
  // Making an already indirect object, or a reference to it, indirect again returns a reference
  // with the same key and allocates nothing. Only number 2 is used, the next number is 3, and the
  // cache holds two nodes.
  EXPECT_EQ(dict->GetKey(), (ObjKey{2, 0}));
  EXPECT_EQ(second->GetKey(), dict->GetKey());
  EXPECT_EQ(of_reference->GetKey(), dict->GetKey());
  EXPECT_EQ(doc->NextObjectNumber(), 3u);
  EXPECT_EQ(doc->GetObjectCache().Nodes().size(), 2u);
}

TEST_F(ObjTest, LookupByXRefEntry) {
  XRefTable& table = doc->GetXRefTable();
  // Number 3 is free, 4 is in use at offset 100, and 11 is the largest number set, so the table
  // covers numbers 0 to 11.
  table.Set(3, 0, 0, XRefEntry::FREE);
  table.Set(4, 0, 100, XRefEntry::IN_USE);
  table.Set(11, 0, 0, XRefEntry::IN_USE);
  EXPECT_TRUE(doc->GetObj(3, 0)->IsNull());
  // Catches only NotImplementedError and returns its text; any other exception propagates, and no
  // exception gives "nothing thrown".
  const auto not_implemented = [&](std::uint32_t number) {
    try {
      doc->GetObj(number, 0);
    } catch (const NotImplementedError& error) {
      return std::string(error.what());
    }
    return std::string("nothing thrown");
  };
  // One of the library's exceptions, so that a window's handler of failures reports it.
  EXPECT_EQ(not_implemented(4), "The function Doc::GetObj() has not yet been implemented.");
  // Number 10 lies inside the table but was never set, so it is reported as not in the xref table.
  EXPECT_EQ(ThrownText<BadObjectRefError>([&] { doc->GetObj(10, 0); }),
            "The object ref 10 0 R is not in the xref table.");
  // Number 12 is past the table's 12 entries.
  EXPECT_EQ(ThrownText<XRefTableException>([&] { doc->GetObj(12, 0); }), "Object number 12 out of range 12");
  // Object 1 is the root, so lookup by number and Deref of the root give the same object.
  EXPECT_EQ(doc->GetObj(1, 0), doc->GetRoot()->Deref());
}

TEST_F(ObjTest, ObjectsOutliveTheirClosedDocument) {
  const testing::ClosingDoc other;
  const RefCPtr<Obj> kept = other->NewString("kept");
  const RefCPtr<Obj> cached = other->MakeIndirect(Dict()->Clone(*other));
  // After Close, a direct object held by RefCPtr keeps its value. A reference that must look up
  // the closed document's table throws XRefTableException.
  other->Close();
  EXPECT_EQ(kept->GetString(), "kept");
  EXPECT_THROW(cached->IsDict(), XRefTableException);
}

}  // namespace
}  // namespace Cos
