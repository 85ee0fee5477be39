/*
 * Checks how store_content_stream stores page content in a cos::Document. Content of 20 bytes or
 * fewer keeps only /Length. Longer content gets /Filter /FlateDecode, and is either compressed
 * when stored or handed to a compressing thread whose results finish_flate_streams writes back.
 * Each OnProcessors test runs twice, once with the process's allowed CPUs and once pinned to a
 * single one, because that choice decides whether the thread is used. Streams are read back
 * through get_object into a caller-held Object, and must decode to the input both before and after
 * finishing.
 */
#include "pdfkiln/src/pdf/content_stream.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <string>

#include "pdfkiln/src/cos/background_deflater.h"
#include "pdfkiln/src/cos/stream.h"
#include "test_support/page_fixture.h"

namespace pdfkiln::pdf {
namespace {

// Fills `length` bytes with the alphabet repeating from 'a', so bytes_of(3) is "abc" and
// bytes_of(28) ends in "zab"; equal lengths always give equal bytes, which lets tests compare
// stored data with a fresh call.
cos::Bytes bytes_of(std::size_t length) {
  cos::Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  return bytes;
}

// A document whose page tree counts `count` pages (it holds one).
cos::Document document_counting(std::size_t count) {
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count " + std::to_string(count) + " >>",
      "<< /Type /Page /Parent 2 0 R >>",
  });
  return cos::Document::from_bytes(cos::Bytes(file.begin(), file.end()), "page.pdf").value();
}

cos::Document one_page_document() { return document_counting(1); }

// Puts the object into the caller's holder and returns a reference into it, so the reference holds
// only until holder is reassigned or destroyed; tests reuse one holder and fetch again each time.
const cos::Stream& stored_stream(cos::Document& document, cos::IndirectId id, cos::Object& holder) {
  holder = document.get_object(id).value();
  return *holder.as_stream();
}

TEST(ContentStream, TwentyBytesOrFewerStayRaw) {
  cos::Document document = one_page_document();
  // 0, 2 and 20 cover the empty case and the upper bound: at 20 bytes the content is still stored
  // as given, with no /Filter.
  for (const std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{20}}) {
    const cos::IndirectId id{document.new_object_number(), 0};
    store_content_stream(document, id, bytes_of(length));
    // Finishing first shows that short streams stay raw even after any pending compression
    // completes.
    document.finish_flate_streams();
    cos::Object holder;
    const cos::Stream& stream = stored_stream(document, id, holder);
    EXPECT_EQ(stream.dictionary, (cos::Dictionary{{"Length", length}}));
    EXPECT_EQ(std::get<cos::InMemory>(stream.source).bytes, bytes_of(length));
  }
}

// Where the process may run on one processor only, the content is compressed at once
// rather than on a second thread.
class OnProcessors : public ::testing::TestWithParam<bool> {
 protected:
  // Records the allowed CPU set before any change so TearDown can restore it; with the parameter
  // true the process is then pinned to the lowest-numbered allowed CPU.
  void SetUp() override {
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed_, &allowed_), 0);
    if (!GetParam()) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    // A failure here stops the test before it runs with the wrong CPU set.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  }
  // Restores the set read in SetUp whether or not the test pinned it.
  void TearDown() override { ::sched_setaffinity(0, sizeof allowed_, &allowed_); }

 private:
  cpu_set_t allowed_{};
};

// A document's first streams are compressed at once; the ones after go to the
// compressing thread where it may run.
void store_the_streams_compressed_at_once(cos::Document& document) {
  // Stores exactly kInputsBeforeAThread streams of 21 bytes, one over the size that stays raw, so
  // a test's own streams come after them.
  for (std::size_t i = 0; i < cos::BackgroundDeflater::kInputsBeforeAThread; ++i)
    store_content_stream(document, {document.new_object_number(), 0}, bytes_of(21));
}

TEST_P(OnProcessors, AShortDocumentsStreamsAreCompressedAtOnce) {
  cos::Document document = one_page_document();
  cos::Object holder;
  // Lengths 21, 22 and up keep every stream above the raw limit; each is checked right after
  // storing, with no finish_flate_streams call, so /Filter must already be set.
  for (std::size_t i = 0; i < cos::BackgroundDeflater::kInputsBeforeAThread; ++i) {
    const cos::IndirectId id{document.new_object_number(), 0};
    store_content_stream(document, id, bytes_of(21 + i));
    const cos::Stream& stream = stored_stream(document, id, holder);
    const cos::Bytes& data = std::get<cos::InMemory>(stream.source).bytes;
    // ASSERT so that a stream with the wrong dictionary is not then decoded; /Length must equal
    // the compressed size, not the 21+i input bytes.
    ASSERT_EQ(stream.dictionary, (cos::Dictionary{{"Filter", "FlateDecode"}, {"Length", data.size()}})) << "stream " << i;
    EXPECT_EQ(cos::decode_stream_to_bytes(stream, nullptr, document).value(), bytes_of(21 + i));
  }
}

// A document of fewer pages than would start the thread, or on one processor, has its
// first stream compressed at once; one of more pages may have it compressed on the thread
// (when is up to the thread), and either way it is stored compressed once finished.
TEST_P(OnProcessors, ADocumentsFirstStreamIsCompressedAtOnceUnlessItsPagesAreMany) {
  const bool one_processor = GetParam();
  // One below and equal to kInputsBeforeAThread straddle the page count at which even the first
  // stream may go to the thread.
  for (const std::size_t pages : {cos::BackgroundDeflater::kInputsBeforeAThread - 1,
                                  cos::BackgroundDeflater::kInputsBeforeAThread}) {
    cos::Document document = document_counting(pages);
    const cos::IndirectId id{document.new_object_number(), 0};
    store_content_stream(document, id, bytes_of(5000));
    cos::Object holder;
    // /Filter is checked before finishing only where compression must have happened at once;
    // otherwise the thread may not have finished yet.
    if (one_processor || pages < cos::BackgroundDeflater::kInputsBeforeAThread) {
      EXPECT_NE(stored_stream(document, id, holder).dictionary.get("Filter"), nullptr) << pages << " pages";
    }
    // After finishing, every case holds the FlateDecode form; the holder is reloaded because the
    // store may now hold a different object.
    document.finish_flate_streams();
    const cos::Stream& stream = stored_stream(document, id, holder);
    EXPECT_EQ(*stream.dictionary.get("Filter"), cos::Object("FlateDecode")) << pages << " pages";
    EXPECT_EQ(cos::decode_stream_to_bytes(stream, nullptr, document).value(), bytes_of(5000));
  }
}

TEST_P(OnProcessors, LongerContentIsFlateCompressedAndReadsTheSameBeforeItIsFinished) {
  cos::Document document = one_page_document();
  store_the_streams_compressed_at_once(document);
  // These follow the at-once streams, so they may go to the thread; the first read loop runs
  // before finish_flate_streams, so decoding must give the input whether or not compression is
  // done.
  const std::vector<std::size_t> lengths = {21, 40, 100000, 21};
  std::vector<cos::IndirectId> ids;
  for (const std::size_t length : lengths) {
    ids.push_back({document.new_object_number(), 0});
    store_content_stream(document, ids.back(), bytes_of(length));
  }
  cos::Object holder;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const cos::Stream& stream = stored_stream(document, ids[i], holder);
    EXPECT_EQ(cos::decode_stream_to_bytes(stream, nullptr, document).value(), bytes_of(lengths[i]));
  }

  document.finish_flate_streams();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const cos::Stream& stream = stored_stream(document, ids[i], holder);
    const cos::Bytes& data = std::get<cos::InMemory>(stream.source).bytes;
    EXPECT_EQ(stream.dictionary, (cos::Dictionary{{"Filter", "FlateDecode"}, {"Length", data.size()}}));
    // uncompress shows the bytes are a plain zlib stream; with the buffer sized to exactly the
    // input length, longer output fails with a non-Z_OK result, and decoded_length catches shorter
    // output.
    cos::Bytes decoded(lengths[i]);
    uLongf decoded_length = static_cast<uLongf>(decoded.size());
    ASSERT_EQ(uncompress(decoded.data(), &decoded_length, data.data(), static_cast<uLong>(data.size())), Z_OK);
    EXPECT_EQ(decoded_length, lengths[i]);
    EXPECT_EQ(decoded, bytes_of(lengths[i]));
  }
}

TEST_P(OnProcessors, AStreamReplacedBeforeItsCompressionIsFinishedStaysReplaced) {
  cos::Document document = one_page_document();
  store_the_streams_compressed_at_once(document);
  const cos::IndirectId id{document.new_object_number(), 0};
  store_content_stream(document, id, bytes_of(5000));
  const cos::Object replacement(cos::Dictionary{{"Type", "Replaced"}});
  // The replacement arrives while the compressed form may still be pending; finishing must not
  // write the compressed stream over it.
  document.store_changed_object(replacement, id);
  document.finish_flate_streams();
  EXPECT_EQ(document.get_object(id).value(), replacement);
}

// Parameter false keeps the allowed CPUs and true pins to one; the lambda names the instances
// AllAllowed and One.
INSTANTIATE_TEST_SUITE_P(ContentStream, OnProcessors, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& instance) { return instance.param ? "One" : "AllAllowed"; });

}  // namespace
}  // namespace pdfkiln::pdf
