/*
 * Exercises undo end to end on real files. Each test builds a drawn PDF and stamps it through the
 * fixture. It then changes the file as another program would, either with a qpdf rewrite that
 * drops the undo marker or with an appended update. Finally it calls undo and checks the result
 * with qpdf, text extraction and pdftoppm renders against the unstamped original. DodgeStamped
 * keeps the original and the stamped copy in one scratch folder, and expect_no_stamp_records and
 * expect_renders_like are the shared checks. The parameterised suite checks that page labels come
 * back exactly as the document had them before any stamping.
 */
#include "pagemill/src/undo/in_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "pagemill/tests/undo_scratch.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/save.h"

namespace pagemill::server::testing {
namespace {

namespace cos = pdfkiln::cos;

// There are two dodge stamps, whose shrink of the page the renders must see undone, and one plain
// stamp. The labels and the Bates range cover XQZ-000001 through XQZ-000003.
const RequestSpec kDodgeStamp{
    .stamps = {dodge_spec("XQZ-000001"), dodge_spec("XQZ-000002", numbrell::TopRight), stamp_spec("XQZ-000003")},
    .labels = {"XQZ-000001", "XQZ-000002", "XQZ-000003"},
    .num_begin = "XQZ-000001",
    .num_end = "XQZ-000003"};

// A save by another program: our library appends an update without any marker.
void edit_title(const std::filesystem::path& path, const std::string& title) {
  // The helper opens the document, puts the title into /Info, replacing a non-dictionary Info with
  // an empty dictionary first, and saves. A failed ASSERT here returns only from this helper, so
  // the calling test keeps running.
  auto opened = cos::Document::open(path);
  ASSERT_TRUE(opened.ok());
  cos::Document& document = opened.value();
  ASSERT_TRUE(cos::mutate_at_path(document, cos::KeyPath{"Info"}, cos::PathOptions::defaults(),
                                  [&](cos::Document&, cos::Object& info) -> support::Result<void> {
                                    if (info.as_dictionary() == nullptr) info = cos::Dictionary();
                                    info.as_dictionary()->insert("Title", cos::Object::text_string(title));
                                    return {};
                                  })
                  .ok());
  // Default save options append an update, so the stamping save and its records stay earlier in
  // the file.
  ASSERT_TRUE(cos::save(document, {}).ok());
}

// The objects that the document still uses: a rewrite by qpdf leaves out those that
// the updates made unreachable.
std::string qpdf_json(const std::filesystem::path& path) {
  // The copy is written beside the input and overwritten on each call. Because qpdf writes out
  // only what is reachable, strings left in dead objects of earlier updates do not show up in the
  // JSON.
  const auto reachable = path.parent_path() / "reachable.pdf";
  EXPECT_EQ(run_command("qpdf " + quoted(path) + " " + quoted(reachable)).exit_code, 0);
  return run_command("qpdf --json=2 --json-key=qpdf " + quoted(reachable)).output;
}

void expect_no_stamp_records(const std::filesystem::path& path) {
  const std::string json = qpdf_json(path);
  // An empty or failed dump would make every find below pass, so the catalog key must be present
  // first.
  ASSERT_NE(json.find("\"/Root\""), std::string::npos) << json;
  // The Bates Info keys, the product's PieceInfo entry and the page undo matrices must all be gone
  // from the reachable objects.
  EXPECT_EQ(json.find("tolk_bates"), std::string::npos);
  EXPECT_EQ(json.find("/Numbrell"), std::string::npos);
  EXPECT_EQ(json.find("/UndoMatrix"), std::string::npos);
  // No stamp text may remain in the text extracted from pages 1 through 100.
  EXPECT_EQ(page_text(path, 1, 100).find("XQZ"), std::string::npos) << page_text(path, 1, 100);
}

void expect_renders_like(const std::filesystem::path& undone, const std::filesystem::path& original,
                         const std::filesystem::path& folder) {
  // render_pages names its output after the PDF's stem, so the two documents share the folder
  // without clashing only because their stems differ.
  const auto expected = render_pages(original, folder);
  const auto actual = render_pages(undone, folder);
  // If the page counts differ, a per-page comparison means nothing, so the test stops here.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t page = 0; page < actual.size(); ++page) {
    // Glyphs snap to whole pixels, so a text line may land one pixel row off; a shrink
    // that is not taken back changes a tenth of the page.
    EXPECT_LT(differing_share(actual[page], expected[page]), 0.005) << "page " << page + 1;
  }
}

// A drawn document of `pages` pages kept as it was, and a copy of it stamped with
// kDodgeStamp and saved, for undo to give back what the original shows.
struct DodgeStamped {
  // The original is written first and copied byte for byte before stamping, so only a.pdf is
  // changed by the stamp.
  explicit DodgeStamped(int pages) {
    write_file(original, build_drawn_pdf(pages));
    write_file(document, read_file(original));
    stamp_and_save(document, kDodgeStamp);
  }

  // The folder is declared before the paths because members are built in declaration order and the
  // path initialisers read it.
  const ScratchFolder folder;
  const std::filesystem::path original = folder / "original.pdf";
  const std::filesystem::path document = folder / "a.pdf";
};

TEST(UndoInDocument, DocumentRewrittenByAnotherProgramLosesItsStampsAndShrinks) {
  const DodgeStamped stamped_copy(4);
  // The binding takes the struct's three public members in declaration order.
  const auto& [folder, original, document] = stamped_copy;
  const auto stamped = render_pages(document, folder.path());
  const auto unstamped = render_pages(original, folder.path());
  // If the render were too coarse to show the shrink, expect_renders_like would pass whether or
  // not undo restored the page.
  ASSERT_GT(differing_share(stamped[0], unstamped[0]), 0.05);  // the render tells a shrink apart

  const auto rewritten = folder / "rewritten.pdf";
  // The rewrite drops the undo marker, so undo has only the records inside the objects to work
  // from.
  ASSERT_EQ(run_command("qpdf " + quoted(document) + " " + quoted(rewritten)).exit_code, 0);
  ASSERT_EQ(read_file(rewritten).find(marker_text()), std::string::npos);

  auto undone = undo(rewritten);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_FALSE(undone.value().has_new_file_path());
  EXPECT_EQ(qpdf_check(rewritten).exit_code, 0) << qpdf_check(rewritten).output;
  expect_no_stamp_records(rewritten);
  EXPECT_NE(page_text(rewritten, 2, 2).find("Own text 2"), std::string::npos);
  expect_renders_like(rewritten, original, folder.path());

  // A complete undo removes every record, so a second undo finds none. It must answer
  // NoUndoHistory and write nothing.
  const std::string after_first = read_file(rewritten);
  auto again = undo(rewritten);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(protocol_error(again).error_code(), numbrell::NoUndoHistory);
  EXPECT_EQ(read_file(rewritten), after_first);
}

TEST(UndoInDocument, KeepsTheChangeOfAnUpdateAppendedAfterOurSave) {
  const DodgeStamped stamped_copy(3);
  const auto& [folder, original, document] = stamped_copy;
  // This appends an update without an undo marker after the stamping save, as another program's
  // save would.
  edit_title(document, "Edited elsewhere");
  const std::string edited = read_file(document);

  auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  const std::string after = read_file(document);
  // Undo appends its own update instead of cutting back to the marker, which would have lost the
  // new title.
  EXPECT_EQ(after.substr(0, edited.size()), edited);  // nothing was cut
  // The appended update begins with a newline that separates it from the bytes before it.
  EXPECT_EQ(after.substr(edited.size(), 1), "\n");
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;
  expect_no_stamp_records(document);
  // The title from the foreign update must survive among the reachable objects.
  EXPECT_NE(qpdf_json(document).find("Edited elsewhere"), std::string::npos) << qpdf_json(document);
  expect_renders_like(document, original, folder.path());
}

TEST(UndoInDocument, RecordedFileNameRenamesTheDocumentBack) {
  const ScratchFolder folder;
  const auto a = folder / "a.pdf";
  const auto b = folder / "b.pdf";
  write_file(a, build_drawn_pdf(1));
  // Saving to b.pdf leaves a.pdf recorded as the name to rename back to.
  stamp_and_save(a, {.stamps = {stamp_spec("XQZ-1")}}, b);
  // qpdf rewrites b.pdf in place and drops the marker, so only the records are left to undo.
  ASSERT_EQ(run_command("qpdf --replace-input " + quoted(b)).exit_code, 0);

  auto undone = undo(b);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  ASSERT_TRUE(undone.value().has_new_file_path());
  // Undo writes the restored document under the recorded name and removes the stamped file.
  EXPECT_EQ(protocol::path_from_os_string(undone.value().new_file_path()), a);
  EXPECT_FALSE(std::filesystem::exists(b));
  expect_no_stamp_records(a);
}

TEST(UndoInDocument, NeverStampedDocumentHasNoUndoHistory) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  // The document has never been stamped, so it has no records at all.
  write_file(document, build_drawn_pdf(2));
  const std::string original = read_file(document);
  auto undone = undo(document);
  ASSERT_FALSE(undone.ok());
  EXPECT_EQ(protocol_error(undone).error_code(), numbrell::NoUndoHistory);
  EXPECT_TRUE(protocol_error(undone).notes().empty());
  EXPECT_EQ(read_file(document), original);
}

TEST(UndoInDocument, ReadOnlyRewrittenFileIsLeftAsItIsWithPermission) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_drawn_pdf(1));
  stamp_and_save(document, {.stamps = {dodge_spec("XQZ-1")}});
  // The file is rewritten so that undo has to work from the records, but then it cannot write the
  // result.
  ASSERT_EQ(run_command("qpdf --replace-input " + quoted(document)).exit_code, 0);
  const std::string rewritten = read_file(document);
  ASSERT_TRUE(hand_to_nobody_read_only(document));

  // A separate test binary runs as nobody, who can only read the file, and it must still exit with
  // 0.
  EXPECT_EQ(run_test_as_nobody(kReadOnlyUndoTest, kReadOnlyDocument, document), 0);
  EXPECT_EQ(read_file(document), rewritten);
  // Only the document is left in the folder, so undo wrote no restored copy or temporary file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Labels after an undo of a rewritten file, which takes every stamp back at once: the
// document's own labels exactly as they were, of whatever shape, whether or not the
// stamps wrote labels of their own; none when it had none.
struct LabelsCase {
  std::string name;
  std::string catalog_extra;
  std::vector<std::vector<std::string>> stamp_labels;  // one stamp and save each
};

// gtest prints parameters through PrintTo, so a failure names the row instead of dumping the
// struct's bytes.
void PrintTo(const LabelsCase& c, std::ostream* out) { *out << c.name; }

class UndoInDocumentLabels : public ::testing::TestWithParam<LabelsCase> {};

// The catalog's page labels, references followed; none when it has none.
std::optional<cos::Dictionary> page_labels(const std::filesystem::path& path) {
  auto opened = cos::Document::open(path);
  EXPECT_TRUE(opened.ok());
  // EXPECT_TRUE has already recorded the failed open, and returning here keeps value() from being
  // taken.
  if (!opened.ok()) return std::nullopt;
  auto labels = cos::get_dictionary_at_path(opened.value(), opened.value().trailer(), {"Root", "PageLabels"});
  // Any failed lookup, including a catalog without /PageLabels, yields nullopt. That is the
  // expected value for rows built without labels.
  if (!labels.ok()) return std::nullopt;
  return labels.value();
}

TEST_P(UndoInDocumentLabels, AreThoseTheDocumentHadBefore) {
  const LabelsCase& c = GetParam();
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_drawn_pdf(2, c.catalog_extra));
  const std::optional<cos::Dictionary> own = page_labels(document);
  // This checks the fixture: labels exist exactly when the row pastes catalog text.
  ASSERT_EQ(own.has_value(), !c.catalog_extra.empty());
  // Each inner vector is one stamp-and-save, so a row with three vectors appends three stamped
  // updates. An empty vector stamps without labels.
  for (const std::vector<std::string>& labels : c.stamp_labels)
    stamp_and_save(document, {.stamps = {stamp_spec("XQZ-1")}, .labels = labels});
  // The rewrite drops every marker, so undo has to take back all the stamps at once from the
  // records.
  ASSERT_EQ(run_command("qpdf --replace-input " + quoted(document)).exit_code, 0);
  ASSERT_EQ(read_file(document).find(marker_text()), std::string::npos);

  const auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;
  // The labels are compared with those read before any stamping, so labels from the last stamp or
  // from an earlier save must not leak through.
  EXPECT_EQ(page_labels(document), own);
}

// This is catalog text pasted into build_drawn_pdf: one range from page index 0 with lowercase
// roman numbering.
const std::string kNumberingStyle = "/PageLabels << /Nums [0 << /S /r >>] >>";
// This gives per-page prefixes for both pages, Cover and Body, with no numbering style.
const std::string kPerPageLabels = "/PageLabels << /Nums [0 << /P (Cover) >> 1 << /P (Body) >> ] >>";

// Each row's name becomes its test name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rows, UndoInDocumentLabels,
    ::testing::Values(LabelsCase{"NumberingStyleStampedWithLabels", kNumberingStyle, {{"L1", "L2"}}},
                      LabelsCase{"NumberingStyleStampedWithoutLabels", kNumberingStyle, {{}}},
                      LabelsCase{"NoneStampedWithLabels", "", {{"L1", "L2"}}},
                      LabelsCase{"NoneStampedTwiceWithLabels", "", {{"L1", "L2"}, {"M1", "M2"}}},
                      LabelsCase{"PerPageStampedWithoutLabels", kPerPageLabels, {{}}},
                      LabelsCase{"PerPageStampedWithLabels", kPerPageLabels, {{"L1", "L2"}}},
                      LabelsCase{"PerPageStampedWithoutThenTwiceWithLabels", kPerPageLabels,
                                 {{}, {"L1", "L2"}, {"M1"}}}),
    [](const ::testing::TestParamInfo<LabelsCase>& row) { return row.param.name; });

}  // namespace
}  // namespace pagemill::server::testing
