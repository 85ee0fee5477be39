/*
 * Tests write_update, which appends changed objects after an existing PDF. It ends them with
 * either a classic cross-reference table and trailer or a Flate-compressed cross-reference stream.
 * It also tests the pieces the update is built from: object streams, the /ID digest, big-endian
 * fields and subsection runs. MemorySink stands for the file's tail at a chosen absolute offset,
 * Document gathers the update's inputs, and the parse helpers read the written bytes back. The
 * tests read the trailer and next object number back from Document after writing, because
 * write_update changes them through the target.
 */
#include "pdfkiln/src/cos/updatewriter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <tuple>

namespace pdfkiln::cos {
namespace {

// The end of a file that starts `base` bytes before the update; can fail after a
// given number of bytes, as a full disk does.
class MemorySink final : public UpdateSink {
 public:
  // base is the absolute file offset of the update's first byte, so position reports base plus the
  // bytes written so far.
  explicit MemorySink(std::uint64_t base = 0) : base_(base) {}
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override {
    // A write that would take the total past fail_after is refused whole with ENOSPC and leaves
    // the buffer as it was.
    if (fail_after && bytes_.size() + bytes.size() > *fail_after) return IoError::from_errno(ENOSPC);
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
  IoResult<std::uint64_t> position() override {
    ++positions;
    return base_ + bytes_.size();
  }
  IoResult<void> flush() override { return {}; }

  const std::string& bytes() const { return bytes_; }
  std::optional<std::size_t> fail_after;
  int positions = 0;

 private:
  std::uint64_t base_;
  std::string bytes_;
};

struct Document {
  std::uint64_t header_offset = 0;
  std::uint64_t last_xref_offset = 1000;
  bool classic = true;
  // By default the last cross-reference section is at 1000 and every existing object number is
  // below 10.
  Dictionary trailer{{"Root", IndirectId{1, 0}}, {"Size", 10}};
  std::uint64_t next_object_number = 10;
  std::map<IndirectId, Object> changed;

  IoResult<std::uint64_t> write(MemorySink& sink) {
    // trailer and next_object_number go into the target, and the tests find them changed
    // afterwards, so the update writes its trailer edits and new numbers back into this Document.
    UpdateTarget target{header_offset, last_xref_offset, PdfVersion{1, 7}, classic, trailer, next_object_number};
    std::vector<ChangedObject> list;
    // The map keeps ids sorted, so objects reach write_update in ascending order; the pointers
    // into changed stay valid for the whole call.
    for (const auto& [id, object] : changed) list.push_back({id, &object});
    return write_update(target, std::move(list), sink);
  }
};

std::string inflate(const std::string& data) {
  // Inflates into a fixed buffer of 1 << 20 = 1,048,576 bytes; larger output makes uncompress fail
  // the check.
  std::vector<std::uint8_t> out(1 << 20);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()), Z_OK);
  return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::uint64_t number_after_key(const std::string& text, const std::string& key) {
  std::smatch match;
  // Only the first match counts, so a key that occurs twice yields its first number.
  EXPECT_TRUE(std::regex_search(text, match, std::regex(key + " (\\d+)"))) << key << " in " << text;
  return std::stoull(match[1]);
}

// The dictionary and data of the stream object `number` in `text`.
std::pair<std::string, std::string> stream_object(const std::string& text, std::uint64_t number) {
  // Finds the object header and then the stream keyword after it; the 8 skipped bytes are the
  // newline, the keyword and its newline, and /Length bounds the data.
  const std::string head = std::to_string(number) + " 0 obj\n";
  const std::size_t start = text.find(head);
  EXPECT_NE(start, std::string::npos) << head;
  const std::size_t data = text.find("\nstream\n", start);
  const std::string dictionary = text.substr(start + head.size(), data - start - head.size());
  const std::size_t length = number_after_key(dictionary, "/Length");
  return {dictionary, text.substr(data + 8, length)};
}

using XrefEntry = std::tuple<unsigned, std::uint64_t, std::uint64_t>;

std::vector<XrefEntry> xref_entries(const std::string& dictionary, const std::string& compressed) {
  std::smatch w;
  // Accepts only a one-byte type field and single-digit widths for the other two fields, which
  // covers every stream these tests write.
  EXPECT_TRUE(std::regex_search(dictionary, w, std::regex("/W\\[1 (\\d) (\\d)\\]")));
  const std::size_t w2 = std::stoul(w[1]);
  const std::size_t w3 = std::stoul(w[2]);
  const std::string data = inflate(compressed);
  EXPECT_EQ(data.size() % (1 + w2 + w3), 0u);
  std::vector<XrefEntry> entries;
  for (std::size_t at = 0; at < data.size(); at += 1 + w2 + w3) {
    const auto field = [&](std::size_t from, std::size_t width) {
      std::uint64_t value = 0;
      // Fields are big-endian: the bytes 0x01 0x02 read as 258.
      for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint8_t>(data[from + i]);
      return value;
    };
    entries.emplace_back(static_cast<std::uint8_t>(data[at]), field(at + 1, w2), field(at + 1 + w2, w3));
  }
  return entries;
}

Object page() { return Dictionary{{"Type", "Page"}, {"Parent", IndirectId{2, 0}}}; }

TEST(UpdateWriter, ClassicTableGroupsRunsIntoSubsectionsOfTwentyByteRows) {
  Document doc;
  doc.changed = {{{5, 0}, Object(1)}, {{6, 0}, Object(2)}, {{9, 0}, page()}};
  MemorySink sink(500);
  const std::uint64_t section = doc.write(sink).value();
  const std::string& out = sink.bytes();
  EXPECT_EQ(out.substr(0, 17), "5 0 obj\n1\nendobj\n");
  // The return value is the absolute offset of the xref keyword, which startxref repeats at the
  // end.
  EXPECT_EQ(section, 500 + out.find("xref\n"));
  // Objects 5 and 6 are adjacent, so they share subsection 5 2, and 9 starts its own. Each object
  // here is 17 bytes, so from base 500 they sit at 500, 517 and 534. Each row holds 10 offset
  // digits, 5 generation digits, the type and a space-newline end: 20 bytes.
  const std::string expected_table =
      "xref\n5 2\n0000000500 00000 n \n0000000517 00000 n \n9 1\n0000000534 00000 n \ntrailer\n";
  EXPECT_EQ(out.substr(out.find("xref\n"), expected_table.size()), expected_table);
  EXPECT_EQ(out.substr(34, 8), "9 0 obj\n");
  EXPECT_TRUE(out.ends_with("\nstartxref\n" + std::to_string(section) + "\n%%EOF\n"));
  // /Prev points at the old section at 1000, and /Size stays 10 because no new number was taken;
  // the Document's trailer gains /Prev as well.
  EXPECT_EQ(number_after_key(out, "/Prev"), 1000u);
  EXPECT_EQ(number_after_key(out, "/Size"), 10u);
  EXPECT_EQ(*doc.trailer.get("Prev")->as_number(), 1000);
}

TEST(UpdateWriter, ClassicRowsPadTheirFieldsAndWriteLongerNumbersWhole) {
  Document doc;
  doc.changed = {{{4, 0}, Object(1)}, {{5, 65535}, Object(2)}};
  MemorySink sink(12'345'678'901);
  doc.write(sink).value();
  const std::string& out = sink.bytes();
  // An 11-digit offset is written whole instead of cut to 10 digits, and the generation 65535
  // fills its 5 digits.
  EXPECT_NE(out.find("xref\n4 2\n12345678901 00000 n \n12345678918 65535 n \ntrailer\n"), std::string::npos) << out;

  Document near;
  near.changed = {{{4, 0}, Object(1)}, {{5, 7}, Object(2)}};
  // 9,999,999,983 + 17 = 10,000,000,000, so only the second row needs an eleventh digit, while the
  // first keeps its zero padding.
  MemorySink near_sink(9'999'999'983);
  near.write(near_sink).value();
  EXPECT_NE(near_sink.bytes().find("4 2\n9999999983 00000 n \n10000000000 00007 n \n"), std::string::npos)
      << near_sink.bytes();
}

TEST(UpdateWriter, AClassicSectionWithoutObjectsHasOneEmptySubsection) {
  Document doc;
  MemorySink sink(700);
  // With nothing written before the table, the section starts at the base itself, 700.
  EXPECT_EQ(doc.write(sink).value(), 700u);
  EXPECT_TRUE(sink.bytes().starts_with("xref\n0 0\ntrailer\n<<")) << sink.bytes();
}

TEST(UpdateWriter, OffsetsCountFromTheHeader) {
  Document doc;
  doc.header_offset = 300;
  doc.changed = {{{3, 0}, Object(7)}};
  MemorySink sink(800);
  const std::uint64_t section = doc.write(sink).value();
  // Offsets count from header_offset: the object written at absolute offset 800 is listed at 800 -
  // 300 = 500.
  EXPECT_EQ(section, 500 + sink.bytes().find("xref\n"));
  EXPECT_NE(sink.bytes().find("3 1\n0000000500 00000 n \n"), std::string::npos);
}

TEST(UpdateWriter, ClassicTrailerKeysComeInNameOrderAndLoseXRefStm) {
  Document doc;
  doc.trailer = Dictionary{{"Root", IndirectId{1, 0}},
                           {"Info", IndirectId{4, 0}},
                           {"XRefStm", 77},
                           {"ID", Array{Object::hex_string({0xa1, 0xb2}), Object::hex_string({0xc3, 0xd4})}}};
  MemorySink sink;
  ASSERT_TRUE(doc.write(sink).ok());
  std::smatch match;
  const std::string& out = sink.bytes();
  // Each key stands on its own line; the regex captures the five names in the order written.
  ASSERT_TRUE(std::regex_search(out, match, std::regex("trailer\n<<(/\\w+)[^\n]*\n(/\\w+)[^\n]*\n(/\\w+)[^\n]*\n(/\\w+)[^\n]*\n(/\\w+)[^\n]*>>")));
  EXPECT_EQ(std::vector<std::string>(match.begin() + 1, match.end()),
            (std::vector<std::string>{"/ID", "/Info", "/Prev", "/Root", "/Size"}));
  // /Prev and /Size are added, and /XRefStm is dropped from the output and from the Document's
  // trailer alike.
  EXPECT_EQ(out.find("XRefStm"), std::string::npos);
  EXPECT_FALSE(doc.trailer.contains("XRefStm"));
}

TEST(UpdateWriter, AFileWithoutCrossReferenceDataGetsAHeaderAndAFreeHead) {
  for (const bool classic : {true, false}) {
    Document doc;
    doc.last_xref_offset = 0;
    doc.classic = classic;
    doc.trailer = Dictionary{{"Root", IndirectId{1, 0}}};
    doc.next_object_number = 2;
    doc.changed = {{{1, 0}, Dictionary{{"Type", "Catalog"}}}};
    MemorySink sink;
    const std::uint64_t section = doc.write(sink).value();
    const std::string& out = sink.bytes();
    // With last_xref_offset 0 the update starts with the 9-byte header, so object 1 lands at
    // offset 9, and no /Prev is written.
    EXPECT_TRUE(out.starts_with("%PDF-1.7\n1 0 obj\n")) << out;
    EXPECT_EQ(out.find("/Prev"), std::string::npos);
    if (classic) {
      // Object 0 is written as the head of the free list with generation 65535, which widens the
      // subsection to 0 2.
      EXPECT_NE(out.find("xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"), std::string::npos) << out;
    } else {
      const auto [dictionary, data] = stream_object(out, 2);
      // The xref stream takes number 2, the next free one, and /Index[0 3] covers object 0, object
      // 1 and the stream itself at section.
      EXPECT_NE(dictionary.find("/Index[0 3]"), std::string::npos) << dictionary;
      EXPECT_EQ(xref_entries(dictionary, data),
                (std::vector<XrefEntry>{{0, 0, 65535}, {1, 9, 0}, {1, section, 0}}));
    }
  }
}

TEST(UpdateWriter, FortyFiveCompressibleObjectsFillThreeObjectStreams) {
  Document doc;
  doc.classic = false;
  const std::uint64_t n = 60;
  doc.next_object_number = n;
  // Objects 10 to 54 are all generation 0 dictionaries; they are packed into object streams of up
  // to 20 objects each.
  for (std::uint64_t i = 0; i < 45; ++i) doc.changed[{10 + i, 0}] = Dictionary{{"K", Object::from_u64(i)}};
  MemorySink sink(4000);
  const std::uint64_t section = doc.write(sink).value();
  const std::string& out = sink.bytes();
  // Three object streams take 60, 61 and 62 and the xref stream takes 63, leaving the next free
  // number at 64.
  EXPECT_EQ(doc.next_object_number, n + 4);

  const auto [dictionary, data] = stream_object(out, n + 3);
  EXPECT_EQ(number_after_key(dictionary, "/Size"), n + 4);
  // One run for the 45 packed objects and one for the four new streams: 45 + 4 = 49 entries.
  EXPECT_NE(dictionary.find("/Index[10 45 60 4]"), std::string::npos) << dictionary;
  const auto entries = xref_entries(dictionary, data);
  ASSERT_EQ(entries.size(), 49u);
  // Type 2 entries name the holding stream and the index within it: for i = 44 (object 54) that is
  // stream 60 + 44 / 20 = 62 at index 44 % 20 = 4.
  for (std::uint64_t i = 0; i < 45; ++i) EXPECT_EQ(entries[i], XrefEntry(2, n + i / 20, i % 20)) << i;
  for (std::uint64_t s = 0; s < 3; ++s) {
    const auto [stream_dictionary, stream_data] = stream_object(out, n + s);
    EXPECT_EQ(entries[45 + s], XrefEntry(1, 4000 + out.find(std::to_string(n + s) + " 0 obj\n"), 0));
    // 20 + 20 + 5 = 45 objects.
    EXPECT_EQ(number_after_key(stream_dictionary, "/N"), s < 2 ? 20u : 5u);
    EXPECT_NE(stream_dictionary.find("/Type/ObjStm"), std::string::npos);
  }
  EXPECT_EQ(entries[48], XrefEntry(1, section, 0));
  // The xref stream is the last object written, so its own entry points at section.
  EXPECT_EQ(section, 4000 + out.find(std::to_string(n + 3) + " 0 obj\n"));
}

TEST(UpdateWriter, TheTwentiethObjectClosesAStreamAndTheTwentyFirstOpensOne) {
  for (const std::uint64_t count : {20u, 21u}) {
    Document doc;
    doc.classic = false;
    for (std::uint64_t i = 0; i < count; ++i) doc.changed[{1 + i, 0}] = Object::from_u64(i);
    MemorySink sink;
    ASSERT_TRUE(doc.write(sink).ok());
    // 20 objects fit in stream 10 and the xref stream takes 11; a 21st object opens stream 11 and
    // moves the xref stream to 12.
    const std::uint64_t streams = count == 20 ? 1 : 2;
    EXPECT_EQ(doc.next_object_number, 10 + streams + 1) << count;
    EXPECT_NE(sink.bytes().find(std::to_string(10 + streams) + " 0 obj\n<</Type/XRef"), std::string::npos);
  }
}

TEST(UpdateWriter, WithoutCompressibleObjectsTheXrefStreamTakesTheFirstFreeNumber) {
  Document doc;
  doc.classic = false;
  doc.trailer.insert("DecodeParms", Dictionary{{"Columns", 4}, {"Predictor", 12}});
  doc.changed = {{{3, 0}, page()}, {{4, 0}, Stream{Dictionary{{"Length", 2}}, InMemory{{'q', '\n'}}}}};
  MemorySink sink(300);
  const std::uint64_t section = doc.write(sink).value();
  // No object stream number is taken here, so the xref stream takes 10 and only one number is
  // used.
  EXPECT_EQ(doc.next_object_number, 11u);
  const auto [dictionary, data] = stream_object(sink.bytes(), 10);
  EXPECT_EQ(number_after_key(dictionary, "/Size"), 11u);
  // Widths fit the largest values: offsets below 65536 need two bytes and every generation is 0,
  // so the third width is 0. Three entries of 1 + 2 + 0 bytes inflate to 9 bytes.
  EXPECT_NE(dictionary.find("/W[1 2 0]"), std::string::npos) << dictionary;
  // /DecodeParms from the old trailer must not reach the xref stream; its data is plain Flate,
  // which xref_entries reads without any predictor.
  EXPECT_EQ(dictionary.find("DecodeParms"), std::string::npos);
  EXPECT_NE(dictionary.find("/Filter/FlateDecode"), std::string::npos);
  EXPECT_EQ(inflate(data).size(), 9u);
  EXPECT_EQ(xref_entries(dictionary, data),
            (std::vector<XrefEntry>{{1, 300, 0}, {1, 300 + sink.bytes().find("4 0 obj"), 0}, {1, section, 0}}));
  // The trailer keeps its old /Size and gets no /Prev: only the stream's copy has them.
  EXPECT_EQ(*doc.trailer.get("Size")->as_number(), 10);
  EXPECT_FALSE(doc.trailer.contains("Prev"));
}

TEST(UpdateWriter, XrefStreamDictionaryKeysComeInNameOrder) {
  Document doc;
  doc.classic = false;
  doc.trailer = Dictionary{{"Root", IndirectId{1, 0}}, {"Info", IndirectId{4, 0}}, {"XRefStm", 5}};
  MemorySink sink;
  ASSERT_TRUE(doc.write(sink).ok());
  const auto [dictionary, data] = stream_object(sink.bytes(), 10);
  std::vector<std::string> keys;
  const std::regex key("(?:^<<|\n)(/\\w+)");
  for (auto it = std::sregex_iterator(dictionary.begin(), dictionary.end(), key); it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1]);
  }
  // /Type comes first and every other key follows in name order, with /XRefStm dropped and /ID,
  // /Index, /Length, /Prev, /Size and /W added.
  EXPECT_EQ(keys, (std::vector<std::string>{"/Type", "/Filter", "/ID", "/Index", "/Info", "/Length", "/Prev",
                                            "/Root", "/Size", "/W"}));
}

TEST(UpdateWriter, ObjectStreamHeaderListsNumbersAndBodyOffsets) {
  const std::string seven = "<</A 1>>\n";
  const std::string nine = "(x)\n";
  // The header pairs each object number with its offset from the start of the body: seven is 9
  // bytes long, so object 9 starts at 9.
  const std::string header = "7 0\n9 " + std::to_string(seven.size()) + "\n";
  const std::string body = seven + nine;
  const Stream stream =
      write_object_stream(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                          std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()), 2)
          .value();
  const auto& data = std::get<InMemory>(stream.source).bytes;
  EXPECT_EQ(inflate(std::string(data.begin(), data.end())), header + body);
  // /First is the header length, where the body begins; /N counts the objects and /Length the
  // compressed bytes.
  EXPECT_EQ(*stream.dictionary.get("First")->as_number(), static_cast<double>(header.size()));
  EXPECT_EQ(*stream.dictionary.get("N")->as_number(), 2);
  EXPECT_EQ(*stream.dictionary.get("Length")->as_number(), static_cast<double>(data.size()));

  Document doc;
  doc.classic = false;
  doc.changed = {{{7, 0}, Dictionary{{"A", 1}}}, {{9, 0}, Object::parens_string("x")}};
  MemorySink sink;
  ASSERT_TRUE(doc.write(sink).ok());
  const auto [dictionary, packed] = stream_object(sink.bytes(), 10);
  // When the two objects are written by an update, they produce this same layout in object stream
  // 10.
  EXPECT_EQ(inflate(packed), "7 0\n9 9\n<</A 1>>\n(x)\n");
}

TEST(UpdateWriter, NewIdKeepsAStringFirstElementAndAddsTheDigest) {
  const Object a1b2 = Object::hex_string({0xa1, 0xb2});
  const struct {
    std::optional<Object> old_id;
    bool kept;
  } cases[] = {
      {Array{a1b2, Object::hex_string({0xc3, 0xd4})}, true},
      {Array{Object::parens_string("ab")}, true},
      {std::nullopt, false},
      {Object(5), false},
      {Array{}, false},
      {Array{Object(1), a1b2}, false},
  };
  // A first element is kept when it is a string of either kind. A missing /ID, a non-array, an
  // empty array or a non-string first element all give two copies of the digest.
  for (const auto& c : cases) {
    Dictionary trailer;
    if (c.old_id) trailer.insert("ID", *c.old_id);
    UpdateDigest digest;
    set_update_id(trailer, digest);
    const Array& id = *trailer.get("ID")->as_array();
    ASSERT_EQ(id.size(), 2u);
    ASSERT_EQ(id[1].kind(), Object::Kind::HexString);
    // The new second element is always the 8-byte digest.
    EXPECT_EQ(id[1].string_bytes()->size(), 8u);
    if (c.kept) {
      EXPECT_EQ(id[0], c.old_id->as_array()->items()[0]);
    } else {
      EXPECT_EQ(id[0], id[1]);
    }
  }
}

TEST(UpdateWriter, DigestFoldsTheUpdateAndTheOldId) {
  const auto digest_of = [](std::optional<Object> old_id, Object content) {
    Document doc;
    if (old_id) doc.trailer.insert("ID", *old_id);
    doc.changed = {{{3, 0}, std::move(content)}};
    MemorySink sink;
    EXPECT_TRUE(doc.write(sink).ok());
    return doc.trailer.get("ID")->as_array()->items()[1];
  };
  const Object first = Array{Object::hex_string({1}), Object::hex_string({2})};
  const Object second = Array{Object::hex_string({1}), Object::hex_string({3})};
  // The digest is repeatable, and it changes both with the second element of the old /ID and with
  // the written object.
  EXPECT_EQ(digest_of(first, Object(1)), digest_of(first, Object(1)));
  EXPECT_NE(digest_of(first, Object(1)), digest_of(second, Object(1)));
  EXPECT_NE(digest_of(first, Object(1)), digest_of(first, Object(2)));

  UpdateDigest nothing;
  UpdateDigest null_only;
  // An empty update with no old /ID matches a digest of the text null alone, so a missing /ID is
  // folded in as null.
  ASSERT_TRUE(null_only.write("null").ok());
  Dictionary trailer;
  set_update_id(trailer, nothing);
  const auto expected = null_only.finish();
  EXPECT_EQ(*trailer.get("ID")->as_array()->items()[1].string_bytes(), Bytes(expected.begin(), expected.end()));
}

std::string hex(const std::array<std::uint8_t, 8>& bytes) {
  std::string out;
  // Two lower-case hex digits per byte.
  for (const std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

TEST(UpdateDigest, FoldsEightByteBlocksWhateverTheWriteSizes) {
  const std::string text = "0123456789abcdefXYZ";
  // The 19 bytes make two full 8-byte blocks and a 3-byte tail. Writes of 1, 3, 8 or all 19 bytes
  // must give the same digest, so blocks are assembled across write boundaries.
  for (const std::size_t chunk : {1u, 3u, 8u, 19u}) {
    UpdateDigest digest;
    for (std::size_t at = 0; at < text.size(); at += chunk) ASSERT_TRUE(digest.write(text.substr(at, chunk)).ok());
    EXPECT_EQ(hex(digest.finish()), "6a488870b33d5c30") << chunk;
  }
  UpdateDigest empty;
  EXPECT_EQ(hex(empty.finish()), "b13932b636373ab6");
}

TEST(UpdateWriter, ObjectsOfOtherGenerationsAreWrittenDirectly) {
  Document doc;
  doc.classic = false;
  // At generation 2 the object is written directly at 100 and listed as type 1 with generation 2,
  // not packed into an object stream.
  doc.changed = {{{4, 2}, Object(1)}};
  MemorySink sink(100);
  ASSERT_TRUE(doc.write(sink).ok());
  EXPECT_TRUE(sink.bytes().starts_with("4 2 obj\n1\nendobj\n"));
  const auto [dictionary, data] = stream_object(sink.bytes(), 10);
  EXPECT_EQ(xref_entries(dictionary, data)[0], XrefEntry(1, 100, 2));
}

TEST(UpdateWriter, AFailedWriteStopsTheUpdateAndKeepsTheTrailerChangesMade) {
  for (const bool classic : {true, false}) {
    Document doc;
    doc.classic = classic;
    doc.trailer.insert("XRefStm", 9);
    doc.changed = {{{3, 0}, Object(1)}};
    MemorySink sink;
    // The 20-byte limit is reached on an early write, long before the update could finish.
    sink.fail_after = 20;
    const auto result = doc.write(sink);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().os_errno, ENOSPC);
    // /XRefStm is already removed when the write fails, while /ID, which is set later, is never
    // added.
    EXPECT_FALSE(doc.trailer.contains("XRefStm"));
    EXPECT_FALSE(doc.trailer.contains("ID"));
  }
}

TEST(UpdateWriter, FieldBytesAndSubsections) {
  // Keeps the low width bytes in big-endian order and pads with zeros above them; a width of 0
  // gives no bytes.
  EXPECT_EQ(be_field_bytes(0x010203, 0), std::vector<std::uint8_t>{});
  EXPECT_EQ(be_field_bytes(0x010203, 2), (std::vector<std::uint8_t>{0x02, 0x03}));
  EXPECT_EQ(be_field_bytes(0x010203, 4), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(be_field_bytes(~0ULL, 8), std::vector<std::uint8_t>(8, 0xFF));
  using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  const std::vector<std::uint64_t> numbers{0, 1, 2, 5, 9, 10, 4};
  // Runs follow the given order without sorting: 4 after 10 starts a new run rather than joining
  // 5.
  EXPECT_EQ(xref_subsections(numbers), (Runs{{0, 3}, {5, 1}, {9, 2}, {4, 1}}));
  EXPECT_EQ(xref_subsections({}), Runs{});
}

}  // namespace
}  // namespace pdfkiln::cos
