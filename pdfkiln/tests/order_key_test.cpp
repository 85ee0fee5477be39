// Order keys compare as Object::compare orders their objects.
#include "pdfkiln/src/cos/order_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>

namespace pdfkiln::cos {
namespace {

// Collapses an ordering to -1, 0 or 1. An unordered result maps to 0.
int sign(std::partial_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

Object bytes_stream(std::string_view data) {
  return Object(Stream{Dictionary{{"Length", data.size()}}, InMemory{Bytes(data.begin(), data.end())}});
}

// A stream whose bytes lie in the file at offset, with /Length 3 and nothing held in memory.
Object file_stream(std::uint64_t offset) { return Object(Stream{Dictionary{{"Length", 3}}, FileSource{offset}}); }

Object text(std::string_view bytes) { return Object::parens_string(Bytes(bytes.begin(), bytes.end())); }

// An integer as read from its text.
Object digits(std::string_view text) { return *Number::from_integer_text(text); }

// Pairs where a careless key would go wrong: zeros of both signs, negative numbers,
// texts that begin others or hold zero bytes, the names that sort first, shorter lists.
TEST(OrderKey, ComparesAsTheObjectsDo) {
  // Each pair is checked in both directions, so its order within the list does not matter.
  // 9007199254740993 is 2^53 + 1, which rounds to the double 2^53. A key built from doubles would
  // therefore call the first integer pair equal.
  const std::vector<std::pair<Object, Object>> pairs = {
      {Object(0.0), Object(-0.0)},
      {Object(-1.0), Object(-2.0)},
      {Object(-0.5), Object(0.25)},
      {Object(1e300), Object(std::numeric_limits<double>::infinity())},
      {Object(-std::numeric_limits<double>::infinity()), Object(-1e300)},
      {text("a"), text("ab")},
      {text(std::string_view("a\0", 2)), text("a")},
      {text(std::string_view("a\0", 2)), text("a\x01")},
      {text("\xff"), text("\x7f")},
      {text(""), text(std::string_view("\0", 1))},
      {Object(Name("Type")), Object(Name("A"))},
      {Object(Name("Subtype")), Object(Name("Type"))},
      {Object(Name("Subtype")), Object(Name("AAA"))},
      {Object(Name("Typ")), Object(Name("Type"))},
      {Object::hex_string(Bytes{1}), text("\x01")},
      {Object(), Object::boolean(true)},
      {Object::boolean(false), Object::boolean(true)},
      {Array{Object(1)}, Array{Object(1), Object(0)}},
      {Array{Object(2)}, Array{Object(1), Object(0)}},
      {Array{}, Array{Object()}},
      {Object(IndirectId{5, 1}), Object(IndirectId{5, 0})},
      {Object(IndirectId{4, 9}), Object(IndirectId{5, 0})},
      {Object(IndirectId{1ull << 40, 0}), Object(IndirectId{255, 0})},
      {Dictionary{{"A", 1}}, Dictionary{{"A", 1}, {"B", 1}}},
      {Dictionary{{"Type", "X"}, {"B", 1}}, Dictionary{{"A", 1}}},
      {Dictionary{{"A", 2}}, Dictionary{{"A", 1}, {"B", 1}}},
      {Dictionary{{"A", Dictionary{}}}, Dictionary{{"A", Dictionary{{"Z", 0}}}}},
      {bytes_stream("abc"), bytes_stream("abd")},
      {bytes_stream("ab"), bytes_stream("abc")},
      {file_stream(10), bytes_stream("abc")},
      {file_stream(10), file_stream(9)},
      {file_stream(300), file_stream(1ull << 33)},
      {Object(3), Object(Name("A"))},
      // Integers of one nearest double, and integers beyond 64 bits.
      {Object(9007199254740993), Object(9007199254740992.0)},
      {Object(9007199254740993), Object(9007199254740995)},
      {Object(-9007199254740993), Object(-9007199254740992.0)},
      {Object(3), Object(3.0)},
      {Object(0), Object(-0.0)},
      {Object(std::numeric_limits<std::int64_t>::max()), Object(std::numeric_limits<std::uint64_t>::max())},
      {Object(std::numeric_limits<std::int64_t>::max()), Object(9223372036854775808.0)},
      {digits("18446744073709551617"), Object(std::numeric_limits<std::uint64_t>::max())},
      {digits("18446744073709551617"), digits("+018446744073709551617")},
      {digits("-18446744073709551617"), digits("-18446744073709551618")},
      {digits("-18446744073709551617"), digits("-118446744073709551617")},
      {digits(std::string(400, '9')), Object(std::numeric_limits<double>::infinity())},
  };
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a.debug() + " vs " + b.debug());
    // The constructor's argument caps each key's length. At 1 << 20 every pair here must be
    // decided, with key indices 0 and 1 being a and b in the order added.
    OrderKeys keys(1 << 20);
    keys.add(a);
    keys.add(b);
    EXPECT_EQ(sign(keys.compare(0, 1)), sign(Object::compare(a, b)));
    EXPECT_EQ(sign(keys.compare(1, 0)), sign(Object::compare(b, a)));
    // A key compared with itself must come out equal.
    EXPECT_EQ(sign(keys.compare(0, 0)), 0);
  }
}

// Small pools of names, numbers and texts make equal and nearly equal objects common. The pools
// include 0.0 against -0.0, texts that begin others, and zero bytes.
Object random_object(std::mt19937& random, int depth) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char* names[] = {"Type", "Subtype", "A", "AB", "B"};
  const double numbers[] = {0.0, -0.0, 1, -1, 2.5, -2.5, 1e-300};
  const std::string texts[] = {"", std::string(1, '\0'), "a", std::string("a\0", 2), "ab", "\xff"};
  // Deeper than 2, only the six scalar cases can be picked, which bounds how far arrays and
  // dictionaries nest.
  switch (pick(depth > 2 ? 6 : 9)) {
    case 0:
      return Object(Name(names[pick(5)]));
    case 1:
      return text(texts[pick(6)]);
    case 2:
      return Object(numbers[pick(7)]);
    case 3:
      return Object(IndirectId{static_cast<std::uint64_t>(pick(3)), static_cast<std::uint32_t>(pick(2))});
    case 4:
      return pick(2) ? Object() : Object::boolean(pick(2) == 1);
    case 5:
      // Zero to two bytes of 0x61, so a hex string can hold the same bytes as the literal text
      // "a".
      return Object::hex_string(Bytes(static_cast<std::size_t>(pick(3)), 0x61));
    case 6: {
      Array array;
      for (int i = pick(3); i > 0; --i) array.push(random_object(random, depth + 1));
      return array;
    }
    case 7: {
      Dictionary dictionary;
      for (int i = pick(3); i > 0; --i) dictionary.insert(Name(names[pick(5)]), random_object(random, depth + 1));
      return dictionary;
    }
    default: {
      Dictionary dictionary;
      // /Length may be missing, or a number unrelated to the data's size.
      if (pick(2)) dictionary.insert("Length", Object(numbers[pick(7)]));
      // One stream in three has its data in the file rather than in memory.
      if (pick(3) == 0) return Object(Stream{std::move(dictionary), FileSource{static_cast<std::uint64_t>(pick(3))}});
      const std::string& data = texts[pick(6)];
      return Object(Stream{std::move(dictionary), InMemory{Bytes(data.begin(), data.end())}});
    }
  }
}

// Keys are added in order, so key i belongs to objects[i].
OrderKeys keys_of(const std::vector<Object>& objects, std::size_t limit) {
  OrderKeys keys(limit);
  for (const Object& object : objects) keys.add(object);
  return keys;
}

// Keys cut at any length still agree wherever they decide.
TEST(OrderKey, AgreesWithTheObjectsForRandomObjectsAndCutKeys) {
  std::mt19937 random(20241214);
  for (int round = 0; round < 4000; ++round) {
    const Object a = random_object(random, 0);
    const Object b = random_object(random, 0);
    SCOPED_TRACE(a.debug() + " vs " + b.debug());
    const int expected = sign(Object::compare(a, b));
    EXPECT_EQ(sign(keys_of({a, b}, 1 << 20).compare(0, 1)), expected);
    // Limits from 0 to 23 cut most keys somewhere inside the object.
    const std::size_t limit = random() % 24;
    const std::partial_ordering cut = keys_of({a, b}, limit).compare(0, 1);
    // A cut key may answer unordered when the bytes it kept cannot decide. Such a pair is skipped,
    // but any decided answer must match the objects' own order.
    if (cut != std::partial_ordering::unordered) {
      EXPECT_EQ(sign(cut), expected) << "limit " << limit;
    }
  }
}

// Distinct objects that agree for long stretches, as the pages' content streams do, and
// keys cut anywhere, even inside the stretch the sort passes over: the sort gives the
// objects' own order.
TEST(OrderKeys, SortsAsTheObjectsCompare) {
  std::mt19937 random(20261214);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<Object> objects;
    for (std::size_t count = 1 + pick(120); objects.size() < count;) {
      // Three candidates in four are streams of up to 39 'q' bytes, a number, up to two zero bytes
      // and another number. Many of them share long prefixes and differ only late.
      Object candidate = pick(4) == 0 ? random_object(random, 0)
                                      : bytes_stream(std::string(pick(40), 'q') + std::to_string(pick(5000)) +
                                                     std::string(pick(3), '\0') + std::to_string(pick(20)));
      // Duplicates are dropped, and so is any candidate unequal to itself. This lets every
      // neighbouring pair after sorting be expected to compare strictly less.
      if (std::ranges::none_of(objects, [&](const Object& kept) { return kept == candidate; }) && candidate == candidate)
        objects.push_back(std::move(candidate));
    }
    // One round in three uses a limit below 80, which often cuts keys inside the shared run of
    // 'q'. The sort is also handed Object::compare for the objects themselves.
    const OrderKeys keys = keys_of(objects, pick(3) == 0 ? pick(80) : 1 << 20);
    std::vector<std::size_t> order(objects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Shuffling first means the input order gives the sort no help.
    std::ranges::shuffle(order, random);
    keys.sort(order, [&](std::size_t a, std::size_t b) { return Object::compare(objects[a], objects[b]) < 0; });
    // Requiring -1 for each neighbour checks the order and also that no two neighbours compare
    // equal.
    for (std::size_t i = 1; i < order.size(); ++i)
      EXPECT_EQ(sign(Object::compare(objects[order[i - 1]], objects[order[i]])), -1) << objects[order[i - 1]].debug();
  }
}

}  // namespace
}  // namespace pdfkiln::cos
