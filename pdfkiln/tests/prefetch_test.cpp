#include "pdfkiln/src/cos/prefetch.h"

#include <gtest/gtest.h>

#include <vector>

#include "pdfkiln/src/cos/updatewriter.h"

namespace pdfkiln::cos {
namespace {

// Every kind of object, with the empty and the out-of-line cases that have no block to
// ask for, run through a loop longer than the prefetch looks ahead: nothing is read
// that is not there (the sanitiser builds check it) and nothing changes.
TEST(ObjectPrefetch, LooksAheadOverEveryKindOfObjectWithoutChangingAny) {
  std::vector<Object> objects = {
      Object(Name("Page")),
      Object::hex_string({}),
      Object::parens_string("a string long enough to lie outside the object itself"),
      Object(),
      Object::boolean(true),
      Object(3.5),
      Object(Array{}),
      Object(Array{Object(1), Object(Dictionary{{"A", Object(Array{Object(2)})}}), Object(IndirectId{4, 0})}),
      Object(IndirectId{7, 0}),
      Object(Dictionary{}),
      Object(Dictionary{{"Contents", Array{Object(IndirectId{5, 0})}}, {"Resources", Dictionary{{"F", "X"}}}}),
      Object(Stream{Dictionary{}, InMemory{}}),
      Object(Stream{Dictionary{{"Length", Object(3)}}, InMemory{{1, 2, 3}}}),
      Object(Stream{Dictionary{{"Length", Object(IndirectId{9, 0})}}, FileSource{120}}),
  };
  const std::vector<Object> kinds = objects;
  for (int copy = 0; copy < 3; ++copy) objects.insert(objects.end(), kinds.begin(), kinds.end());
  const std::vector<Object> before = objects;

  std::vector<ChangedObject> entries;
  for (const Object& object : objects) entries.push_back({IndirectId{1, 0}, &object});
  for (std::size_t step = 0; step < entries.size(); ++step) ObjectPrefetch::ahead_of(step, entries);

  EXPECT_EQ(objects, before);
}

}  // namespace
}  // namespace pdfkiln::cos
