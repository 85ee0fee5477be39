// Merging identical new objects, renumbering the survivors and rewriting references.
#include "pdfkiln/src/cos/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "pdfkiln/src/cos/path_mutate.h"
#include "test_support/pdf_builder.h"

namespace pdfkiln::cos {
namespace {

// Objects 1, 2 and 99: new objects start at 100.
Document open_merge_document() {
  pdfkiln::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.object(99, "<< /Producer (test) >>");
  pdf.classic_section("/Size 100 /Root 1 0 R");
  return pdfkiln::testing::opened_document(pdf.bytes());
}

IndirectId ref(std::uint64_t number) { return IndirectId{number, 0}; }

Object stream(std::string_view data, Dictionary dictionary = Dictionary{{"Length", 1}}) {
  return Object(Stream{std::move(dictionary), InMemory{Bytes(data.begin(), data.end())}});
}

using Objects = std::map<std::uint64_t, Object>;

Objects changed_objects(const Document& document) {
  Objects objects;
  for (const IndirectId id : document.store().changed_ids()) objects[id.object] = *document.store().lookup(id);
  return objects;
}

// Objects by their text: not-a-number is unequal to itself, so objects that hold one
// can only be compared that way.
std::map<std::uint64_t, std::string> texts_of(const Objects& objects) {
  std::map<std::uint64_t, std::string> texts;
  for (const auto& [number, object] : objects) texts[number] = object.debug();
  return texts;
}

struct MergeCase {
  const char* name;
  Objects stored;       // changed and new objects, by number
  std::uint64_t counter;  // next object number before the merge
  Objects expected;
  std::uint64_t expected_counter;
  std::uint64_t saved;
};

TEST(MergeDuplicateObjects, MergesRenumbersAndRewrites) {
  const Object font_file = stream("F");
  const Dictionary d{{"Kind", "D"}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<MergeCase> cases = {
      {"no new objects",
       {{1, Dictionary{{"Type", "Catalog"}}}},
       100,
       {{1, Dictionary{{"Type", "Catalog"}}}},
       100,
       0},
      {"equal dictionaries around a stream: dictionaries sort first",
       {{1, Dictionary{{"Type", "Catalog"}, {"X", ref(102)}}}, {100, d}, {101, stream("s")}, {102, d}},
       103,
       {{1, Dictionary{{"Type", "Catalog"}, {"X", ref(100)}}}, {100, d}, {101, stream("s")}},
       102,
       1},
      {"two font dictionaries over two equal font files need two passes",
       {{100, font_file},
        {101, font_file},
        {102, Dictionary{{"FontFile", ref(100)}}},
        {103, Dictionary{{"FontFile", ref(101)}}}},
       104,
       {{100, Dictionary{{"FontFile", ref(101)}}}, {101, font_file}},
       102,
       2},
      {"a number below the threshold is an existing object",
       {{50, d}, {100, d}},
       101,
       {{50, d}, {100, d}},
       101,
       0},
      {"distinct objects are renumbered in content order and references follow",
       {{100, stream("b")}, {101, Dictionary{{"Next", ref(100)}}}, {102, Array{ref(101)}}},
       103,
       {{100, Array{ref(101)}}, {101, Dictionary{{"Next", ref(102)}}}, {102, stream("b")}},
       103,
       0},
      {"equal stream dictionaries with different data stay apart",
       {{100, stream("a")}, {101, stream("b")}},
       102,
       {{100, stream("a")}, {101, stream("b")}},
       102,
       0},
      {"long streams that differ only at their ends are in content order too",
       {{100, stream(std::string(2000, 'x') + "c")},
        {101, stream(std::string(2000, 'x') + "a")},
        {102, stream(std::string(2000, 'x') + "c")},
        {103, stream(std::string(2000, 'x') + "b")}},
       104,
       {{100, stream(std::string(2000, 'x') + "a")},
        {101, stream(std::string(2000, 'x') + "b")},
        {102, stream(std::string(2000, 'x') + "c")}},
       103,
       1},
      {"objects holding not-a-number never merge and the sort still ends",
       {{100, Array{nan}}, {101, d}, {102, Array{nan}}, {103, Dictionary{{"N", nan}}}, {104, d}},
       105,
       {{100, d}, {101, Array{nan}}, {102, Array{nan}}, {103, Dictionary{{"N", nan}}}},
       104,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document document = open_merge_document();
    for (const auto& [number, object] : c.stored) document.store_changed_object(object, ref(number));
    document.next_object_number() = c.counter;
    EXPECT_EQ(merge_duplicate_objects(document), c.saved);
    EXPECT_EQ(document.next_object_number(), c.expected_counter);
    EXPECT_EQ(texts_of(changed_objects(document)), texts_of(c.expected));
  }
}

TEST(MergeDuplicateObjects, NewTrailerInfoStillResolvesToItsDictionary) {
  Document document = open_merge_document();
  // Two identical content streams first, so that the /Info dictionary made afterwards
  // is renumbered from 102 to 100 (dictionaries sort before streams).
  document.store_changed_object(stream("q"), ref(document.new_object_number()));
  document.store_changed_object(stream("q"), ref(document.new_object_number()));
  ASSERT_TRUE(mutate_at_path(document, KeyPath{"Info", "Title"}, PathOptions::defaults(),
                             [](Document&, Object& title) -> Result<void> {
                               title = Object::parens_string("Exhibit");
                               return {};
                             })
                  .ok());
  ASSERT_EQ(*document.trailer().get("Info"), Object(ref(102)));

  EXPECT_EQ(merge_duplicate_objects(document), 1u);
  const Object* info = document.trailer().get("Info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(*info, Object(ref(100)));
  EXPECT_EQ(document.get_object(ref(100)).value(), Object(Dictionary{{"Title", Object::parens_string("Exhibit")}}));
  EXPECT_EQ(document.get_object(ref(101)).value(), stream("q"));
  EXPECT_TRUE(document.trailer_changed());
}

// The merge as first written, by one stable sort of all new objects per pass. Files
// saved since carry its numbering, so the merge must give exactly what this gives.
struct SortedMerge {
  Objects objects;
  std::uint64_t counter;
  std::uint64_t saved = 0;
};

SortedMerge merge_by_sorting(Objects objects, std::uint64_t counter, std::uint64_t threshold) {
  SortedMerge result{std::move(objects), counter};
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<StoredObject> existing;
    std::vector<StoredObject> fresh;
    for (auto& [number, object] : result.objects)
      (number < threshold ? existing : fresh).push_back({std::move(object), ref(number)});
    // An object holding not-a-number is the only kind unequal to itself.
    const auto comparable_end =
        std::stable_partition(fresh.begin(), fresh.end(), [](const StoredObject& s) { return s.object == s.object; });
    std::stable_sort(fresh.begin(), comparable_end, [](const StoredObject& a, const StoredObject& b) {
      return Object::compare(a.object, b.object) < 0;
    });
    Renumbering renumbering;
    std::vector<StoredObject> kept;
    std::uint64_t next = threshold;
    for (StoredObject& stored : fresh) {
      if (!kept.empty() && stored.object == kept.back().object) {
        renumbering.emplace(stored.id, kept.back().id);
        continue;
      }
      renumbering.emplace(stored.id, ref(next));
      kept.push_back({std::move(stored.object), ref(next++)});
    }
    result.objects.clear();
    for (std::vector<StoredObject>* list : {&existing, &kept}) {
      for (StoredObject& stored : *list) {
        rewrite_references(stored.object, renumbering);
        result.objects[stored.id.object] = std::move(stored.object);
      }
    }
    const std::uint64_t before = result.counter;
    result.counter = next;
    result.saved += before > next ? before - next : 0;
    if (next == before || fresh.empty()) break;
  }
  return result;
}

// New objects drawn from a few forms, so that many are equal, many refer to each other
// and merging one set makes referring objects equal in the next pass.
Object random_object(std::mt19937& random, std::uint64_t first_new, std::uint64_t count) {
  const auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
  // Now and then of a generation that no new object has.
  const auto some_ref = [&] { return Object(IndirectId{first_new + pick(count), pick(8) == 0 ? 1u : 0u}); };
  const double numbers[] = {0.0, -0.0, 1.5, 7, std::numeric_limits<double>::quiet_NaN()};
  switch (pick(8)) {
    case 0:
      return stream(pick(2) ? "q" : "Q");
    case 1:
      return stream(std::string(1 + pick(3), 'x'), Dictionary{{"Length", numbers[pick(5)]}});
    case 2:
      return Dictionary{{"Type", "Font"}, {"FontFile", some_ref()}};
    case 3:
      return Array{some_ref(), some_ref()};
    case 4:
      return Object(numbers[pick(5)]);
    case 5:
      return Dictionary{{pick(2) ? "A" : "B", Array{Object(numbers[pick(5)])}}};
    case 6:
      // Longer than an order key holds, and alike for most of its length, as the
      // pages' own content streams are.
      return stream(std::string(480 + pick(40), 'x') + std::to_string(pick(3)));
    default:
      return Object(Name(pick(2) ? "Name" : "Other"));
  }
}

TEST(MergeDuplicateObjects, NumbersAsTheSortingMergeDid) {
  std::mt19937 random(20240305);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t count = 1 + random() % 60;
    const std::uint64_t counter = 100 + count + random() % 3;  // numbers handed out and dropped too
    Objects stored;
    stored[1] = Dictionary{{"Type", "Catalog"}, {"Fonts", Array{ref(100), ref(100 + count - 1)}}};
    // Some numbers after the first are left out, as numbers handed out and never used
    // leave them.
    for (std::uint64_t number = 100; number < 100 + count; ++number) {
      if (number == 100 || random() % 6 != 0) stored[number] = random_object(random, 100, count);
    }

    Document document = open_merge_document();
    for (const auto& [number, object] : stored) document.store_changed_object(object, ref(number));
    document.next_object_number() = counter;
    const SortedMerge expected = merge_by_sorting(stored, counter, 100);

    EXPECT_EQ(merge_duplicate_objects(document), expected.saved);
    EXPECT_EQ(document.next_object_number(), expected.counter);
    EXPECT_EQ(texts_of(changed_objects(document)), texts_of(expected.objects));
  }
}

// A maker that stores one stream for many equal uses (as the pages' shared content)
// must get exactly the objects and numbers it would have got storing one per use. Here
// the first pass puts two dictionaries out of content order: only a pass that merged
// something runs again to mend that, so the folded uses must count as merged.
TEST(MergeDuplicateObjects, FoldedUsesMergeAsIfEachUseHadItsOwnObject) {
  const Objects distinct = {{100, stream("b")},
                            {101, stream("a")},
                            {102, Dictionary{{"X", ref(100)}}},
                            {103, Dictionary{{"X", ref(101)}}}};
  for (const std::uint64_t uses : {1, 3}) {
    SCOPED_TRACE(uses);
    Objects one_each = distinct;
    Objects folded = distinct;
    Array each_ref;
    Array folded_ref;
    for (std::uint64_t use = 0; use < uses; ++use) {
      one_each[104 + use] = stream("q");
      each_ref.push(ref(104 + use));
      folded_ref.push(ref(104));
    }
    folded[104] = stream("q");
    one_each[1] = Dictionary{{"Type", "Catalog"}, {"Uses", std::move(each_ref)}};
    folded[1] = Dictionary{{"Type", "Catalog"}, {"Uses", std::move(folded_ref)}};

    Document expected = open_merge_document();
    for (const auto& [number, object] : one_each) expected.store_changed_object(object, ref(number));
    expected.next_object_number() = 104 + uses;
    Document document = open_merge_document();
    for (const auto& [number, object] : folded) document.store_changed_object(object, ref(number));
    document.next_object_number() = 105;

    EXPECT_EQ(merge_duplicate_objects(document, uses - 1), merge_duplicate_objects(expected));
    EXPECT_EQ(document.next_object_number(), expected.next_object_number());
    EXPECT_EQ(texts_of(changed_objects(document)), texts_of(changed_objects(expected)));
  }
}

TEST(RewriteReferences, ReplacesMappedReferencesEverywhereButKeysAndData) {
  const Renumbering renumbering = {{ref(5), ref(7)}, {IndirectId{6, 1}, ref(8)}};
  Object object(Dictionary{{"A", Array{ref(5), ref(6), IndirectId{6, 1}}},
                           {"S", Object(Stream{Dictionary{{"R", ref(5)}}, InMemory{{'5', ' ', '0', ' ', 'R'}}})}});
  EXPECT_TRUE(rewrite_references(object, renumbering));
  EXPECT_EQ(object, Object(Dictionary{{"A", Array{ref(7), ref(6), ref(8)}},
                                      {"S", Object(Stream{Dictionary{{"R", ref(7)}}, InMemory{{'5', ' ', '0', ' ', 'R'}}})}}));
  EXPECT_FALSE(rewrite_references(object, renumbering));
}

}  // namespace
}  // namespace pdfkiln::cos
