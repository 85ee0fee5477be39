// What a label shows: templates in Western languages read back as typed, characters the
// fonts lack as "?" and named.

#include <gtest/gtest.h>

#include "deskmill/tests/label_sheet_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::CommandResult;

std::string CheckedText(const std::filesystem::path& pdf) {
  const CommandResult check = run_command("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const CommandResult text = run_command("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
  EXPECT_EQ(text.exit_code, 0) << text.output;
  return text.output;
}

struct TextCase {
  std::string name;
  std::string bates_template;  // UTF-8
  int font_index;
  std::string shown;  // what pdftotext reads
  std::u32string unshown;
};

TEST(LabelText, NonAsciiTemplatesReadBackAsTyped) {
  const TextCase cases[] = {
      {"German", "Müller Straße ÄÖÜ äöü ABC000001", 4, "Müller Straße ÄÖÜ äöü ABC000001", U""},
      {"French", "Cæsar Œuvre élève garçon à île où ÿ Ÿ", 0, "Cæsar Œuvre élève garçon à île où ÿ Ÿ", U""},
      {"Spanish", "¿Señor Núñez? ¡Olé! [bates-number:0001]", 8, "¿Señor Núñez? ¡Olé! 0001", U""},
      {"EuroAndDashes", "Müller – ABC0001 € — „x“ ‚y‘ …", 5, "Müller – ABC0001 € — „x“ ‚y‘ …", U""},
      {"OutsideWinAnsi", "Ω Ж 日本 Ω Ä", 4, "? ? ?? ? Ä", U"ΩЖ日本"},
      {"InvalidUtf8AndC1Control", "a\xff\xc2\x85z", 4, "a??z", U"\uFFFD\u0085"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampJob::Settings settings = TwoLineSettings();
    settings.bates_template = c.bates_template;
    settings.font_index = c.font_index;
    settings.font_size_in_points = 7;
    ScratchFolder folder;
    const auto path = folder / "labels.pdf";
    // The widest stock, so that every text fits at the chosen size.
    const auto writer = WriteSheet(path, settings, Stock(2), OneEntry(1));
    const std::string text = CheckedText(path);
    EXPECT_NE(text.find(c.shown + "\n"), std::string::npos) << text;
    EXPECT_EQ(writer->unshownCharacters(), c.unshown);
  }
}

TEST(LabelText, CharactersOutsideWinAnsiAreCountedOnceAcrossLabels) {
  StampJob::Settings settings = TwoLineSettings();
  settings.bates_template = "Ж[bates-number:001] Ω";
  ScratchFolder folder;
  const auto writer = WriteSheet(folder / "labels.pdf", settings, Stock(1), {{L"/a.pdf", 2}, {L"/b/日本.pdf", 1}});
  EXPECT_EQ(writer->unshownCharacters(), U"ЖΩ");
}

}  // namespace
}  // namespace deskmill
