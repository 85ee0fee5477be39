/*
 * Checks write_text_block, which writes one BT to ET text object for a block of lines in a single
 * font and leading and reports the block's size. It also checks the helpers that measure a line
 * and split text into lines. The tests compare whole content strings, so the order of operators,
 * number formatting, kerning, alignment offsets and escapes are all pinned down here.
 */
#include "pdfkiln/src/pdf/text_block.h"

#include <gtest/gtest.h>

#include <string>

namespace pdfkiln::pdf {
namespace {

// Calls value() on the lookup, so it relies on Helvetica being one of the standard fonts; each
// call looks the metrics up again.
StandardFontMetrics helvetica() { return standard_font_metrics("Helvetica").value(); }

struct Written {
  std::string content;
  BlockSize size;
};

// Writes into a fresh VectorSink and returns the bytes as text with the reported size; the
// defaults give Helvetica at 12 points with 12 points of leading, left aligned.
Written write_block(std::string_view text, TextAlignment alignment = TextAlignment::Left,
                    const StandardFontMetrics& metrics = helvetica(), double size = 12, double leading = 12) {
  VectorSink sink;
  const auto result = write_text_block(text, cos::Name("F1"), metrics, size, leading, alignment, sink);
  EXPECT_TRUE(result.ok());
  return {std::string(sink.bytes().begin(), sink.bytes().end()), result.value()};
}

TEST(TextBlock, KernedPairInHelvetica) {
  for (const auto alignment : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
    const Written block = write_block("AV", alignment);
    // A one-line block is its own widest line, so no alignment adds an offset. The 70 in the TJ
    // array is the kern of the pair A V. The line width of 1264 thousandths at size 12 gives 1264
    // × 12 / 1000 = 15.168.
    EXPECT_EQ(block.content, "BT\n/F1 12 Tf\n12 TL\n[(A)70(V)] TJ T*\nET\n");
    EXPECT_NEAR(block.size.width, 15.168, 1e-9);
    EXPECT_EQ(block.size.height, 12);
  }
  EXPECT_EQ(text_line_width("AV", helvetica()), 1264);
}

TEST(TextBlock, EmptyTextWritesOnlyTheFrame) {
  const Written block = write_block("");
  // With no lines there is no TJ operator, but the font and the leading are still set; width and
  // height are both zero.
  EXPECT_EQ(block.content, "BT\n/F1 12 Tf\n12 TL\nET\n");
  EXPECT_EQ(block.size.width, 0);
  EXPECT_EQ(block.size.height, 0);
}

TEST(TextBlock, LineBreaks) {
  const struct {
    std::string_view text;
    std::string lines;
    double height;
  } cases[] = {
      {"a\r\nb\rc", "[(a)] TJ T*\n[(b)] TJ T*\n[(c)] TJ T*\n", 36},
      {"a\n", "[(a)] TJ T*\n", 12},
      {"a\n\n", "[(a)] TJ T*\n[] TJ T*\n", 24},
      {"\n", "[] TJ T*\n", 12},
      {"a\r\r\nb", "[(a)] TJ T*\n[] TJ T*\n[(b)] TJ T*\n", 36},
  };
  // Each break (CR LF, a lone CR or LF) ends one line, and a break at the very end opens no new
  // line. So a, CR, CR LF, b makes three lines, 3 × 12 = 36 high, and an empty line still writes
  // an empty TJ array.
  for (const auto& c : cases) {
    const Written block = write_block(c.text);
    EXPECT_EQ(block.content, "BT\n/F1 12 Tf\n12 TL\n" + c.lines + "ET\n") << c.text;
    EXPECT_EQ(block.size.height, c.height) << c.text;
  }
  // The same rule applied to a string: a lone CR and a CR LF pair each become one LF.
  EXPECT_EQ(normalize_line_breaks("a\r\r\nb\r"), "a\n\nb\n");
}

// A negative number before a line's text moves it right by that many thousandths of the font size.
// Right alignment moves a narrower line by its whole width difference to the widest line.
TEST(TextBlock, AlignmentAdjustsNarrowerLines) {
  // In Helvetica "W" is 944 wide and "i" 222: a difference of 722.
  EXPECT_EQ(write_block("W\ni", TextAlignment::Right).content,
            "BT\n/F1 12 Tf\n12 TL\n[(W)] TJ T*\n[-722 (i)] TJ T*\nET\n");
  // Centering moves the line by half the difference: 722 / 2 = 361.
  EXPECT_EQ(write_block("W\ni", TextAlignment::Center).content,
            "BT\n/F1 12 Tf\n12 TL\n[(W)] TJ T*\n[-361 (i)] TJ T*\nET\n");
  // An odd difference rounds towards zero: in Times-Roman "A" is 722 and "f" 333.
  const StandardFontMetrics times = standard_font_metrics("Times-Roman").value();
  // Here 722 - 333 = 389, and its half, 194.5, is written as 194.
  EXPECT_EQ(write_block("A\nf", TextAlignment::Center, times).content,
            "BT\n/F1 12 Tf\n12 TL\n[(A)] TJ T*\n[-194 (f)] TJ T*\nET\n");
  // Left alignment writes no offset at all.
  EXPECT_EQ(write_block("W\ni", TextAlignment::Left).content,
            "BT\n/F1 12 Tf\n12 TL\n[(W)] TJ T*\n[(i)] TJ T*\nET\n");
}

TEST(TextBlock, EscapesAndReplacements) {
  // Parentheses and the backslash are each escaped with a backslash inside the string.
  EXPECT_EQ(write_block("(a)\\").content, "BT\n/F1 12 Tf\n12 TL\n[(\\(a\\)\\\\)] TJ T*\nET\n");
  // A tab and U+1F600 have no code; Ä, ², é and the euro sign are written as their
  // WinAnsiEncoding bytes.
  EXPECT_EQ(write_block("\xC3\x84\xC2\xB2\t\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC").content,
            "BT\n/F1 12 Tf\n12 TL\n[(\xC4\xB2??\xE9\x80)] TJ T*\nET\n");
  // A character without a code is measured as the '?' that is written in its place.
  EXPECT_EQ(text_line_width("\t", helvetica()), helvetica().width('?'));
}

TEST(TextBlock, NumbersAtFloatPrecision) {
  const Written block = write_block("x", TextAlignment::Left, helvetica(), 10.5, 0.1);
  // Sizes and leadings are printed in their shortest form, with no trailing zeros.
  EXPECT_EQ(block.content, "BT\n/F1 10.5 Tf\n0.1 TL\n[(x)] TJ T*\nET\n");
  // A negative size passes through unchanged, and one third is printed at float rather than double
  // precision.
  EXPECT_EQ(write_block("x", TextAlignment::Left, helvetica(), -2, 1.0 / 3).content,
            "BT\n/F1 -2 Tf\n0.33333334 TL\n[(x)] TJ T*\nET\n");
}

TEST(TextBlock, VeryLongLineDoesNotOverflow) {
  const std::string line(4'000'000, 'M');  // 600 each in Courier: 2.4e9 thousandths
  const StandardFontMetrics courier = standard_font_metrics("Courier").value();
  // The total is beyond the 32-bit signed range of about 2.15e9, so the width must be summed in a
  // wider integer.
  EXPECT_EQ(text_line_width(line, courier), 2'400'000'000LL);
}

// Accepts writes until their total would pass the capacity, then refuses the whole write that
// would cross it; no part of that write is accepted.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t capacity) : capacity_(capacity) {}
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override {
    if (written_ + bytes.size() > capacity_) return IoError::with_kind(IoKind::Other, "sink full");
    written_ += bytes.size();
    return {};
  }

 private:
  std::size_t capacity_;
  std::size_t written_ = 0;
};

TEST(TextBlock, StopsAtTheFirstRefusedWrite) {
  FailingSink sink(10);
  // The block's bytes come to more than 10, so some write is refused; the sink's message must come
  // back unchanged in the error.
  const auto result = write_text_block("AV", cos::Name("F1"), helvetica(), 12, 12, TextAlignment::Left, sink);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "sink full");
}

}  // namespace
}  // namespace pdfkiln::pdf
