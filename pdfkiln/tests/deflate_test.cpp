#include "pdfkiln/src/cos/deflate.h"

#include "pdfkiln/src/cos/background_deflater.h"
#include "pdfkiln/src/cos/processors.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace pdfkiln::cos {
namespace {

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// What the update held before the compressor was kept: one compress2 per input.
std::vector<std::uint8_t> compress2_of(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> mixed(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? state >> 16 : 'a' + i % 13);
  }
  return bytes;
}

TEST(Deflater, EveryInputOfAReusedCompressorIsCompress2sOutput) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      text_bytes("q\n"),
      {},
      text_bytes(
          "Q q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/NBLabcdefghij 12 Tf\n12 TL\n[(NBL000001)] TJ T*\nET\n\nQ\n"),
      mixed(300000),  // more than the window, so the state holds history before the next reset
      text_bytes(
          "Q q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/NBLabcdefghij 12 Tf\n12 TL\n[(NBL000002)] TJ T*\nET\n\nQ\n"),
      std::vector<std::uint8_t>(70000, 'x'),
      text_bytes("q\n"),
  };
  Deflater deflater;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(deflater.compress(inputs[i]).value(), compress2_of(inputs[i])) << "input " << i;
  for (const auto& input : inputs) EXPECT_EQ(zlib_compress(input).value(), compress2_of(input));
}

TEST(Deflater, AMovedCompressorKeepsWorking) {
  Deflater first;
  ASSERT_TRUE(first.compress(mixed(1000)).ok());
  Deflater second = std::move(first);
  EXPECT_EQ(second.compress(mixed(500)).value(), compress2_of(mixed(500)));
}

// A page's content, each different, as a document's pages give them.
std::vector<std::uint8_t> page_content(std::size_t page) {
  return text_bytes("Q q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/NBLabcdefghij 12 Tf\n[(NBL" + std::to_string(page) +
                  ")] TJ\nET\nQ\n");
}

struct Taken {
  IndirectId id;
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> output;
};

BackgroundDeflater::Take keep_in(std::vector<Taken>& taken) {
  return [&taken](IndirectId id, std::span<const std::uint8_t> input, IoResult<std::vector<std::uint8_t>> output) {
    ASSERT_TRUE(output.ok());
    taken.push_back({id, {input.begin(), input.end()}, std::move(output).value()});
  };
}

TEST(BackgroundDeflater, GivesBackEveryInputsCompress2OutputInTheOrderTheyCame) {
  std::vector<std::vector<std::uint8_t>> inputs;
  for (std::size_t page = 0; page < 300; ++page)
    inputs.push_back(page % 50 == 7 ? mixed(70000 + page) : page_content(page));
  inputs.push_back({});

  BackgroundDeflater deflater;
  std::vector<Taken> taken;
  // Two rounds, so that a compressor that has finished starts again for more.
  const std::size_t half = inputs.size() / 2;
  for (const auto& [first, end] : {std::pair{std::size_t{0}, half}, std::pair{half, inputs.size()}}) {
    for (std::size_t i = first; i < end; ++i) {
      deflater.add(IndirectId{i + 1, 0}, inputs[i]);
      // Taking what is finished never waits, so whatever it gives is a front of the rest.
      if (i % 10 == 0) deflater.take_finished(keep_in(taken));
    }
    deflater.finish(keep_in(taken));
    ASSERT_EQ(taken.size(), end);
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(taken[i].id, (IndirectId{i + 1, 0}));
    EXPECT_EQ(taken[i].input, inputs[i]);
    EXPECT_EQ(taken[i].output, compress2_of(inputs[i])) << "input " << i;
  }
}

// Inputs expected in numbers that would start the thread go to it from the first,
// unless the process may run on one processor only.
TEST(BackgroundDeflater, InputsExpectedInNumbersGoBehindFromTheFirst) {
  BackgroundDeflater deflater;
  EXPECT_FALSE(deflater.behind());
  deflater.expect(BackgroundDeflater::kInputsBeforeAThread - 1);
  EXPECT_FALSE(deflater.behind());
  deflater.expect(BackgroundDeflater::kInputsBeforeAThread);
  EXPECT_EQ(deflater.behind(), processors_at_hand() != 1);
}

// A document dropped half stamped: the compressing thread stops after its input under
// way and leaves the queued ones, none of which is handed over any more.
TEST(BackgroundDeflater, DroppedWithInputsStillQueuedEndsWithoutThem) {
  std::vector<Taken> taken;
  {
    BackgroundDeflater deflater;
    for (std::uint64_t i = 1; i <= 40; ++i) deflater.add(IndirectId{i, 0}, mixed(200000));
    deflater.take_finished(keep_in(taken));
  }
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].output, compress2_of(mixed(200000)));
}

}  // namespace
}  // namespace pdfkiln::cos
