/*
 * Checks the COS object model. Names are held in three storage forms (static, inline up to 23
 * bytes, and heap) that compare alike, and they order with Type and Subtype first. Dictionaries
 * iterate in that key order and find keys at any size. Objects convert to integers by truncating
 * and clamping, compare across kinds, and render as text and debug forms. PdfError gives display
 * and debug texts, and ErrorChain layers context over an error while find still reaches it.
 */
#include "pdfkiln/src/cos/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pdfkiln::cos {
namespace {

TEST(Name, InlineUpTo23BytesThenHeap) {
  // 23 bytes still fit inline. The 24th pushed byte moves the name to heap storage.
  Name name = Name::from_bytes(std::vector<std::uint8_t>(23, 'a'));
  EXPECT_EQ(name.storage(), Name::Storage::Inline);
  const Name before = name;
  name.push('b');
  EXPECT_EQ(name.storage(), Name::Storage::Vec);
  EXPECT_EQ(name.size(), 24u);
  Name same = Name::from_bytes(std::vector<std::uint8_t>(23, 'a'));
  same.push('b');
  // Equality goes by bytes, not by storage form.
  EXPECT_EQ(name, same);
  // A name that is a prefix of another orders before it.
  EXPECT_TRUE(Name::cmp(before, name) < 0);
  EXPECT_EQ(Name::from_bytes(std::vector<std::uint8_t>(24, 'a')).storage(), Name::Storage::Vec);
  Name literal = Name::from_static("Type");
  EXPECT_EQ(literal.storage(), Name::Storage::Static);
  // Pushing onto a static name keeps the literal intact and appends to a copy of its bytes.
  literal.push('s');
  EXPECT_EQ(literal.view(), "Types");
}

TEST(Name, CopiesAndMovesKeepEachFormItsOwnBytes) {
  const std::vector<std::uint8_t> long_bytes(40, 'x');
  const Name forms[] = {Name::from_static("Static"), Name("Inline"), Name::from_bytes(long_bytes)};
  for (const Name& original : forms) {
    Name copy = original;
    // The copy grows on its own, while the original keeps its size and bytes.
    copy.push('!');
    EXPECT_EQ(copy.size(), original.size() + 1) << original.debug();
    EXPECT_TRUE(copy.view().starts_with(original.view())) << original.debug();

    Name moved_from = original;
    const Name moved = std::move(moved_from);
    EXPECT_EQ(moved, original) << original.debug();
    // A move keeps the storage form of its source.
    EXPECT_EQ(moved.storage(), original.storage()) << original.debug();

    Name target = Name::from_bytes(long_bytes);
    // Each form is assigned over a heap name. Then a self-assignment is made through a reference,
    // and a shorter name is assigned over the result.
    target = original;
    EXPECT_EQ(target, original) << original.debug();
    Name& same = target;
    target = same;
    EXPECT_EQ(target, original) << original.debug();
    target = Name("short");
    EXPECT_EQ(target.view(), "short");
  }
}

TEST(Name, OrderPutsTypeAndSubtypeFirst) {
  std::vector<Name> names{"a", "B", "AA", "A", "Subtype", "Type"};
  // After Type and Subtype, bytes compare as ASCII values. "B" (0x42) therefore comes before "a"
  // (0x61), and "A" comes before "AA".
  std::sort(names.begin(), names.end(), NameLess{});
  std::vector<std::string_view> order;
  for (const Name& n : names) order.push_back(n.view());
  EXPECT_EQ(order, (std::vector<std::string_view>{"Type", "Subtype", "A", "AA", "B", "a"}));

  Dictionary dict;
  // Keys are inserted out of order, yet iteration follows the name order.
  for (const char* key : {"Subtype", "Type", "Length", "Filter"}) dict.insert(key, 1);
  std::vector<std::string_view> keys;
  for (const auto& entry : dict) keys.push_back(entry.first.view());
  EXPECT_EQ(keys, (std::vector<std::string_view>{"Type", "Subtype", "Filter", "Length"}));
}

// Past Type and Subtype, names order by their bytes taken as unsigned, whatever form
// holds them, and a name that starts another comes before it.
TEST(Name, OrderTakesBytesUnsignedAndPrefixesFirst) {
  const std::vector<std::uint8_t> long_a(30, 'a');
  struct Case {
    Name lower;
    Name higher;
  };
  const Case cases[] = {
      {Name(""), Name("A")},
      {Name("A"), Name("Typ")},
      {Name("Subtyp"), Name("Subtypes")},
      {Name("z"), Name("\x80")},
      {Name::from_static("TypeA"), Name("Typf")},
      {Name::from_bytes(long_a), Name("ab")},
      {Name("Subtype"), Name("Subtypd")},
      {Name("Type"), Name("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower.debug() + " " + c.higher.debug());
    EXPECT_TRUE(Name::cmp(c.lower, c.higher) < 0);
    EXPECT_TRUE(Name::cmp(c.higher, c.lower) > 0);
    // A name also compares equal to itself.
    EXPECT_TRUE(Name::cmp(c.lower, c.lower) == 0);
  }
  // A static name and an inline name with the same bytes compare equal, as do a heap name and an
  // inline name.
  EXPECT_TRUE(Name::cmp(Name::from_static("Type"), Name("Type")) == 0);
  EXPECT_TRUE(Name::cmp(Name::from_bytes(long_a), Name(std::string(30, 'a'))) == 0);
}

// Small dictionaries are searched through and larger ones by their key order; both
// find every key they hold and none they do not, whatever the keys' forms.
TEST(Dictionary, FindsEachKeyItHoldsAtAnySize) {
  // The sizes run from empty through small to larger dictionaries, so both lookup strategies are
  // exercised.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{9}, std::size_t{40}}) {
    SCOPED_TRACE(size);
    Dictionary dictionary;
    std::vector<std::string> keys = {"Type", "Subtype", "Z", std::string(30, 'k'), "\xff"};
    for (std::size_t i = keys.size(); i < size; ++i) keys.push_back("K" + std::to_string(i));
    // The five awkward keys come first: Type, Subtype, a 30-byte key and a 0xFF byte. Padding keys
    // start at "K5", and truncating leaves a size-1 dictionary holding only "Type".
    keys.resize(size);
    for (std::size_t i = 0; i < keys.size(); ++i) dictionary.insert(Name(keys[i]), Object(static_cast<int>(i)));
    ASSERT_EQ(dictionary.size(), size);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      ASSERT_NE(dictionary.get(keys[i]), nullptr) << keys[i];
      EXPECT_EQ(dictionary.get(keys[i])->as_number(), static_cast<double>(i));
    }
    // The absent keys are the empty name and prefixes or extensions of held keys, so a lookup must
    // match whole names.
    for (const char* absent : {"", "Typ", "Types", "K", "A"}) EXPECT_EQ(dictionary.get(absent), nullptr) << absent;
    EXPECT_FALSE(dictionary.remove("Absent").has_value());
  }
}

TEST(Object, Conversions) {
  // Conversion truncates 3.9 to 3 and clamps negatives to 0 and oversized values to the type's
  // maximum. NaN becomes 0.
  EXPECT_EQ(Object(3.9).try_to_u64().value(), 3u);
  EXPECT_EQ(Object(-1).try_to_u64().value(), 0u);
  EXPECT_EQ(Object(1e30).try_to_u64().value(), 18446744073709551615ull);
  EXPECT_EQ(object_to_u32(Object(5e9)).value(), 4294967295u);
  EXPECT_EQ(Object(std::nan("")).try_to_u64().value(), 0u);
  EXPECT_EQ(object_to_u32(Object(std::nan(""))).value(), 0u);
  EXPECT_EQ(Object(IndirectId{1, 0}).try_to_u64().error(), PdfError::type_mismatch("number", "indirect reference"));
  EXPECT_EQ(Dictionary::try_from_object(Object()).error().display(),
            "Type mismatch. Expected Dictionary, found null.");
  EXPECT_EQ(Array::try_from(Object(Name("name"))).error().display(),
            "Type mismatch. Expected Array, found /name.");
  // Text is decoded as UTF-8. The invalid byte 0xE9 becomes the replacement character, whose UTF-8
  // bytes are EF BF BD.
  EXPECT_EQ(Object::parens_string("\xC3\xA9").try_to_text().value(), "\xC3\xA9");
  EXPECT_EQ(Object::parens_string("\xE9").try_to_text().value(), "\xEF\xBF\xBD");
  // 2^53 + 1 has no double, so as_number gives 2^53.
  EXPECT_EQ(Object::from_u64((1ull << 53) + 1).as_number().value(), 9007199254740992.0);
}

TEST(Object, EqualityAndOrder) {
  EXPECT_TRUE(Object::compare(Object::boolean(true), Object::boolean(false)) < 0);
  // Objects of different kinds order by kind, so a name comes before any hex string.
  EXPECT_TRUE(Object::compare(Object(Name("zzz")), Object::hex_string({0})) < 0);
  EXPECT_TRUE(Object::compare(Object(1), Object(2)) < 0);
  // NaN is unordered and unequal to itself, while 0.0 and -0.0 are equal.
  EXPECT_EQ(Object::compare(Object(std::nan("")), Object(1)), std::partial_ordering::unordered);
  EXPECT_TRUE(Object::compare(Array{1, 2}, Array{1, 2, 0}) < 0);
  // References order by object number first, then by generation.
  EXPECT_TRUE(Object::compare(IndirectId{5, 0}, IndirectId{5, 1}) < 0);
  EXPECT_TRUE(Object::compare(IndirectId{5, 1}, IndirectId{6, 0}) < 0);
  // A hex string and a literal string with the same bytes are different objects.
  EXPECT_NE(Object::hex_string({1}), Object::parens_string(Bytes{1}));
  EXPECT_NE(Object(std::nan("")), Object(std::nan("")));
  EXPECT_EQ(Object(0.0), Object(-0.0));
  const Object in_memory = Stream{Dictionary{{"Length", 1}}, InMemory{{1}}};
  const Object in_file = Stream{Dictionary{{"Length", 1}}, FileSource{1}};
  EXPECT_NE(in_memory, in_file);
  // A file-backed stream orders before an in-memory one with the same dictionary.
  EXPECT_TRUE(Object::compare(in_file, in_memory) < 0);
  EXPECT_EQ(in_memory.clone(), in_memory);
}

TEST(Object, ObjectStreamEligibility) {
  // A Pages dictionary and a bare reference are excluded from object streams. A Font dictionary,
  // numbers and arrays are allowed.
  EXPECT_FALSE(Object(Dictionary{{"Type", "Pages"}}).can_go_in_object_stream());
  EXPECT_TRUE(Object(Dictionary{{"Type", "Font"}}).can_go_in_object_stream());
  EXPECT_TRUE(Object(1).can_go_in_object_stream());
  EXPECT_TRUE(Object(Array{}).can_go_in_object_stream());
  EXPECT_FALSE(Object(IndirectId{1, 0}).can_go_in_object_stream());
}

TEST(Object, TextAndDebugForms) {
  // Byte 0xFF is shown as the UTF-8 of U+00FF.
  EXPECT_EQ(Object::parens_string(Bytes{0xFF}).text(), "(\xC3\xBF)");
  const Object stream = Stream{Dictionary{{"Length", 3}}, InMemory{{'a', 'b', 'c'}}};
  // Stream text shows the dictionary followed by a fixed placeholder in place of the data.
  EXPECT_EQ(stream.text(), "<</Length 3>>\nstream\nyadayada\nendstream");
  EXPECT_EQ((IndirectId{12, 0}.text()), "12 0 R");
  EXPECT_EQ(Object(3).debug(), "Number(3.0)");
  EXPECT_EQ(Object().debug(), "Null");
  // The debug form of a name shows its storage form and its bytes.
  EXPECT_EQ(Object(Name("AB")).debug(), "Name(InlineBytes([65, 66]))");
  EXPECT_EQ(Object(IndirectId{1, 2}).debug(), "Ref(IndirectId { object: 1, generation: 2 })");
}

TEST(PdfError, Texts) {
  EXPECT_EQ(PdfError::unimplemented("/Filter /DCTDecode").display(),
            "/Filter /DCTDecode is not implemented.  Please contact support.");
  EXPECT_EQ(PdfError::type_mismatch("u32", "array").display(), "Type mismatch. Expected u32, found array.");
  EXPECT_EQ(PdfError::encrypted().display(), "The file is encrypted.");
  EXPECT_EQ(PdfError::bad_name_tree().display(), "Bad name tree.");
  EXPECT_EQ(PdfError::type_mismatch("u32", "array").debug(), "TypeMismatch { expected: \"u32\", found: \"array\" }");
  EXPECT_EQ(PdfError::unimplemented("x").debug(), "Unimplemented(\"x\")");

  // Each context adds a layer over the root error, giving three in all. find still reaches the
  // PdfError at the bottom.
  const ErrorChain chain = ErrorChain(PdfError::encrypted()).context("one").context("two");
  ASSERT_NE(chain.find<PdfError>(), nullptr);
  EXPECT_EQ(chain.find<PdfError>()->kind(), PdfError::Kind::Encrypted);
  EXPECT_EQ(chain.chain().size(), 3u);
}

}  // namespace
}  // namespace pdfkiln::cos
