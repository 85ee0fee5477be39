/*
 * Tests the text conversions of numbers, integers, names, literal strings and cross-reference
 * entries. It checks each form that returns a string against the form that writes to a stream. It
 * also checks that base flags left on a stream, or a global locale with a decimal comma, do not
 * change the output. The locale test uses an installed comma locale, or builds one with localedef
 * in a scratch folder, and switches both the C and the C++ global locale for its scope.
 */
#include "cosforge/src/cosconv.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "test_support/scratch.h"

// glibc's newlocale loses the copy of LOCPATH that it splits into folders; the decimal-
// comma test below must set LOCPATH when it builds its own locale.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace Cos {
namespace {

using namespace std::string_literals;

// Numbers are rounded to six decimals, with trailing zeros and a bare point removed. Tiny
// negatives keep their sign as "-0", large values print without an exponent (1e21 gives 22
// digits), and the table fixes the result of inputs like 0.0000015 and 0.1234565.
const struct {
  double value;
  const char* text;
} kNumberCases[] = {
    {612, "612"},         {100, "100"},           {0.1, "0.1"},          {0.5, "0.5"},
    {36.25, "36.25"},     {-12.5, "-12.5"},       {1e-7, "0"},           {0.0000004, "0"},
    {0.0000015, "0.000002"}, {0.1234565, "0.123456"}, {-0.0, "-0"},        {-1e-7, "-0"},         {0.0, "0"},
    {595.27559, "595.27559"}, {841.889763, "841.889763"}, {1.0 / 3.0, "0.333333"},
    {2147483648.0, "2147483648"}, {1e21, "1000000000000000000000"}, {10, "10"},
};

TEST(NumberText, SixDecimalsWithTrailingZerosCut) {
  for (const auto& c : kNumberCases) {
    EXPECT_EQ(NumberText(c.value), c.text);
    NumberTextBuffer buffer;
    // FormatNumber fills a caller's buffer and returns the length of the text.
    EXPECT_EQ(std::string(buffer.data(), FormatNumber(c.value, buffer)), c.text);
    std::ostringstream out;
    out << "x";
    WriteNumber(out, c.value);
    EXPECT_EQ(out.str(), "x"s + c.text);
  }
}

TEST(NumberText, EveryFiniteDoubleFitsTheBuffer) {
  const double largest = std::numeric_limits<double>::max();
  const std::string text = NumberText(-largest);
  // 310 characters: a minus sign and the 309 integer digits of the largest double, with no
  // fraction left after the zeros are cut; strtod reading back the same value shows that every
  // digit is exact.
  EXPECT_EQ(text.size(), 310u);
  EXPECT_EQ(text.substr(0, 6), "-17976");
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), -largest);
}

TEST(IntegerText, DecimalEvenAfterAnotherBase) {
  std::ostringstream out;
  out << std::hex;
  WriteInteger(out, 255);
  out << ' ';
  WriteInteger(out, std::numeric_limits<std::int32_t>::min());
  out << ' ' << 16;
  // The trailing 16 prints in decimal, so WriteInteger leaves the stream in decimal instead of
  // restoring hex.
  EXPECT_EQ(out.str(), "255 -2147483648 16");
}

TEST(NameText, EscapesDelimitersBlanksControlsAndHighBytes) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"Type", "/Type"},
      {"A B", "/A#20B"},
      {"F#1", "/F#231"},
      {"", "/"},
      {"\xE9", "/#e9"},
      {"a\\b\"c", "/a\\b\"c"},
      {"%()/<>[]{}", "/#25#28#29#2f#3c#3e#5b#5d#7b#7d"},
      {"\0\x1F\x7F\xFF"s, "/#00#1f#7f#ff"},
      {"!~", "/!~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameText(c.bytes), c.text);
    std::ostringstream out;
    WriteName(out, c.bytes);
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(NameText, OnlyEightyThreeBytesStandUnchanged) {
  int unchanged = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = NameText(std::string(1, static_cast<char>(byte)));
    if (text.size() == 2) {
      ++unchanged;
      EXPECT_EQ(text[1], static_cast<char>(byte));
    } else {
      char escaped[8];
      // Every other byte must come out as "/#" and two lowercase hex digits.
      std::snprintf(escaped, sizeof escaped, "/#%02x", byte);
      EXPECT_EQ(text, escaped);
    }
  }
  // The 94 printable characters from '!' to '~', less the ten delimiters and '#', give 83;
  // backslash and quote are among them.
  EXPECT_EQ(unchanged, 83);
}

TEST(LiteralStringText, EscapesParenthesesBackslashesAndUnprintables) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"a(b)c\\", "(a\\(b\\)c\\\\)"},
      {"\x7F", "(\\177)"},
      {"", "()"},
      {"\b\t\n\f\r", "(\\b\\t\\n\\f\\r)"},
      {"\x0B", "(\\013)"},
      {"\xE9", "(\\351)"},
      {"\0"s, "(\\000)"},
      {" ~", "( ~)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LiteralStringText(c.bytes), c.text);
    std::ostringstream out;
    // Octal is set so the test can see that the escapes stay three digits and that the 10 printed
    // afterwards comes out in decimal.
    out << std::oct;
    WriteLiteralString(out, c.bytes);
    out << 10;
    EXPECT_EQ(out.str(), c.text + "10"s);
  }
}

// Each entry is a ten-digit offset, a five-digit generation and f or n, separated by spaces; free
// entries carry generation 65535.
TEST(XRefEntryText, FixedWidthEighteenCharacters) {
  const struct {
    XRefEntry entry;
    const char* text;
  } cases[] = {
      {{65535, 0, XRefEntry::FREE}, "0000000000 65535 f"},
      {{0, 17, XRefEntry::IN_USE}, "0000000017 00000 n"},
      {{3, 4294967295u, XRefEntry::IN_USE}, "4294967295 00003 n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    WriteXRefEntry(out, c.entry);
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(XRefEntryTextDeathTest, OtherStatusesStopTheProgram) {
  std::ostringstream out;
  // Only FREE and IN_USE have a letter; UNKNOWN stops the program through the assertion whose
  // message the pattern matches.
  EXPECT_DEATH(WriteXRefEntry(out, {0, 5, XRefEntry::UNKNOWN}),
               "^Assertion failed in cosconv.cpp, line [0-9]+:\nentry.status == XRefEntry::FREE\n");
}

// A locale whose decimal separator is a comma, made in a scratch folder when the
// machine has none installed.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    // Installed locales are tried first, so that localedef runs only when none of them exists.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (Usable(name)) {
        name_ = name;
        return;
      }
    }
    const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // system returns -1 only when no shell could run; a failed localedef is caught by the Usable
    // probe below.
    if (std::system(command.c_str()) == -1) return;
    ::setenv("LOCPATH", folder_.path().c_str(), 1);
    // LOCPATH is set before probing, so that newlocale looks in the scratch folder for the built
    // locale.
    if (Usable("de_DE.UTF-8")) name_ = "de_DE.UTF-8";
  }
  ~DecimalCommaLocale() { ::unsetenv("LOCPATH"); }

  const std::string& name() const { return name_; }

 private:
  // Probes with newlocale and frees the handle at once, so the process locale stays untouched.
  static bool Usable(const char* name) {
    const locale_t handle = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (handle == nullptr) return false;
    ::freelocale(handle);
    return true;
  }

  test_support::ScratchFolder folder_;
  std::string name_;
};

// Makes a locale the C and the C++ global locale for one scope.
class ScopedGlobalLocale {
 public:
  // The C locale name is copied to a string before any change, because later setlocale calls may
  // overwrite the returned text; std::locale::global returns the previous C++ global locale, and
  // std::locale(name) throws on an unknown name.
  explicit ScopedGlobalLocale(const std::string& name)
      : old_c_(std::setlocale(LC_ALL, nullptr)), old_cpp_(std::locale::global(std::locale(name))) {
    std::setlocale(LC_ALL, name.c_str());
  }
  ~ScopedGlobalLocale() {
    std::setlocale(LC_ALL, old_c_.c_str());
    std::locale::global(old_cpp_);
  }

 private:
  std::string old_c_;
  std::locale old_cpp_;
};

// Runs every number case through both forms, then an integer and an entry, so that one comparison
// catches any output that depends on the locale.
std::string AllConversions() {
  std::ostringstream out;
  for (const auto& c : kNumberCases) {
    WriteNumber(out, c.value);
    out << ' ' << NumberText(c.value) << ' ';
  }
  WriteInteger(out, 1234567);
  WriteXRefEntry(out, {0, 1234567, XRefEntry::IN_USE});
  return out.str();
}

TEST(NumberText, SameUnderADecimalCommaLocale) {
  const std::string under_c = AllConversions();
  const DecimalCommaLocale locale;
  if (locale.name().empty()) GTEST_SKIP() << "no decimal-comma locale exists or can be made";
  const ScopedGlobalLocale scope(locale.name());
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  // Without a comma here the locale is not active, and an equal result below would prove nothing.
  ASSERT_STREQ(printed, "0,5") << "the locale is not in effect";
  EXPECT_EQ(AllConversions(), under_c);
}

}  // namespace
}  // namespace Cos
