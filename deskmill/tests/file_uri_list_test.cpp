/*
 * Exercises the file-URI helpers by feeding literal input and comparing exact output.
 * LocalPathOfFileUri turns one URI into a wide path, or into nullopt when it refuses the URI.
 * ParseUriList splits a URI-list body into accepted paths and refused entries, and
 * RefusedEntriesMessage turns the refused entries into a user message. ParseGnomeCopiedFiles needs
 * a leading action line, and FormatUriList writes paths back into a list that parses to the same
 * paths.
 */
#include "deskmill/src/core/documents/file_uri_list.h"

#include <gtest/gtest.h>

#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

using namespace std::literals;

// Accepted forms are an empty or localhost authority (matched without regard to case) and the
// single-slash form. A trailing slash is dropped. Percent escapes and raw UTF-8 bytes both become
// wide characters. Escaped %, ?, # and newline, and a step of three dots, become plain name
// characters.
TEST(FileUriList, LocalFileUrisGiveTheirPaths) {
  const struct {
    std::string_view uri;
    std::wstring path;
  } cases[] = {
      {"file:///home/ann/Exhibit%201.pdf", L"/home/ann/Exhibit 1.pdf"},
      {"file://localhost/srv/a.pdf", L"/srv/a.pdf"},
      {"FILE://LocalHost/srv/a.pdf", L"/srv/a.pdf"},
      {"file:/srv/a.pdf", L"/srv/a.pdf"},
      {"file:///srv/Cases/", L"/srv/Cases"},
      {"file:///srv/%C3%9Cbersicht%20%E2%9C%93.pdf", L"/srv/\u00DCbersicht \u2713.pdf"},
      {"file:///srv/\xC3\x9C" "bersicht.pdf", L"/srv/\u00DCbersicht.pdf"},
      {"file:///srv/a%25b%3Fc%23d.pdf", L"/srv/a%b?c#d.pdf"},
      {"file:///srv/back\\slash%0Aline.pdf", L"/srv/back\\slash\nline.pdf"},
      {"file:///srv/...pdf", L"/srv/...pdf"},
      {"file:///srv/%2e%2e%2e", L"/srv/..."},
  };
  // Streaming the URI into the failure message shows which row broke.
  for (const auto& c : cases) EXPECT_EQ(LocalPathOfFileUri(c.uri), c.path) << c.uri;
}

// Refusals cover other schemes, bare paths and non-local hosts. They also cover URIs with no path
// or only a root, relative paths, and dot or dot-dot steps whether literal or escaped. Escapes
// that decode to a slash or NUL, embedded NULs, empty steps, queries, fragments, bad or truncated
// escapes, raw tabs and escapes that do not form valid UTF-8 are refused as well.
TEST(FileUriList, UrisThatNameNoLocalFileOfTheirOwnAreRefused) {
  const std::string_view refused[] = {
      "http://example.com/a.pdf",
      "smb://server/share/a.pdf",
      "filex:///a.pdf",
      "/home/ann/a.pdf",                  // a path, not a URI
      "file://server/share/a.pdf",        // another machine's file
      "file://localhost.evil/a.pdf",
      "file://localhost",                 // no path at all
      "file:///",
      "file:relative/a.pdf",
      "file:///srv/../etc/passwd",
      "file:///srv/%2E%2E/etc/passwd",    // an escaped ".." step
      "file:///srv/./a.pdf",
      "file:///srv/..",
      "file:///srv/a%2Fb.pdf",            // an escaped "/" would name another folder
      "file:///srv/a%00.pdf",             // a NUL would cut the name short
      std::string_view("file:///srv/a\0b.pdf", 19),
      "file:///srv//a.pdf",
      "file:///srv/a.pdf?x=1",
      "file:///srv/a.pdf#page=2",
      "file:///srv/a%2",
      "file:///srv/a%zz.pdf",
      "file:///srv/a\tb.pdf",
      "file:///srv/%FF.pdf",              // not UTF-8: would read as another name
      "file:///srv/%ED%A0%80.pdf",        // an encoded surrogate is no character either
  };
  for (const std::string_view uri : refused) EXPECT_EQ(LocalPathOfFileUri(uri), std::nullopt) << uri;
}

// Lines may end in CR LF or LF alone, and surrounding spaces are trimmed. Blank lines and # lines
// are skipped without being reported. A non-file URI lands in refused with its text as given.
TEST(FileUriList, ListLinesEndInCrLfOrLfAndCommentsAndForeignUrisAreLeftOut) {
  // The sv suffix keeps the two trailing NULs in the input, and the last line is still accepted.
  const FileListPaths list = ParseUriList(
      "# dragged from the file manager\r\n"
      "file:///srv/a.pdf\r\n"
      "\r\n"
      "https://example.com/b.pdf\r\n"
      "  file:///srv/c%20d.pdf  \n"
      "file:///srv/Cases\0\0"sv);
  EXPECT_EQ(list.paths, (std::vector<std::wstring>{L"/srv/a.pdf", L"/srv/c d.pdf", L"/srv/Cases"}));
  EXPECT_EQ(list.refused, (std::vector<RefusedFileEntry>{{.shown = L"https://example.com/b.pdf"}}));
}

// A local name that is not UTF-8 is refused with name_not_text set and shown as its path, with
// U+FFFD in place of the escape. A foreign-host URI is shown as given. The message holds one
// sentence per entry, with a blank CR LF line between entries, and no entries give an empty
// string.
TEST(FileUriList, ALocalNameThatIsNotTextIsLeftOutAndNamedInTheMessage) {
  const FileListPaths list = ParseUriList("file:///srv/caf%E9.pdf\r\nfile://elsewhere/srv/x.pdf\r\n");
  EXPECT_TRUE(list.paths.empty());
  ASSERT_EQ(list.refused.size(), 2u);
  EXPECT_EQ(list.refused[0], (RefusedFileEntry{.shown = L"/srv/caf\uFFFD.pdf", .name_not_text = true}));
  const std::string message = WideToUtf8(RefusedEntriesMessage(list.refused));
  EXPECT_EQ(message,
            "The name of /srv/caf\uFFFD.pdf is not UTF-8 text, so the file cannot be opened by that name. Rename it "
            "and add it again.\r\n\r\nfile://elsewhere/srv/x.pdf names no file on this computer by a plain path, so "
            "it was not added. Copy the file to this computer, or add it from its own folder.");
  EXPECT_TRUE(RefusedEntriesMessage({}).empty());
}

// With 25 entries only the first 10 are named, and the other 25 − 10 = 15 are counted in a closing
// sentence after a blank line.
TEST(FileUriList, AMessageAboutManyEntriesNamesTheFirstTenAndCountsTheRest) {
  const std::vector<RefusedFileEntry> refused(25, RefusedFileEntry{.shown = L"https://example.com/a.pdf"});
  const std::string message = WideToUtf8(RefusedEntriesMessage(refused));
  std::size_t named = 0;
  // Searching again from at + 1 counts each occurrence of the host once, which is the number of
  // entries named.
  for (std::size_t at = message.find("example.com"); at != std::string::npos; at = message.find("example.com", at + 1))
    ++named;
  EXPECT_EQ(named, 10u);
  EXPECT_TRUE(message.ends_with("\r\n\r\n15 more were left out as well.")) << message;
}

// Empty text, a bare line break, prose and a lone comment all yield no paths.
TEST(FileUriList, TextWithoutAFileListGivesNoPaths) {
  for (const std::string_view text : {"", "\r\n", "Exhibit 12, page 3", "# only a comment\r\n"}) {
    EXPECT_TRUE(ParseUriList(text).paths.empty()) << text;
  }
}

// The first line must be copy or cut. Without it, or with another word, no paths come back even
// when later lines are valid file URIs. A final LF is optional.
TEST(FileUriList, GnomeCopiedFilesNeedTheirActionLine) {
  EXPECT_EQ(ParseGnomeCopiedFiles("copy\nfile:///srv/a.pdf\nfile:///srv/b%20c.pdf").paths,
            (std::vector<std::wstring>{L"/srv/a.pdf", L"/srv/b c.pdf"}));
  EXPECT_EQ(ParseGnomeCopiedFiles("cut\nfile:///srv/a.pdf\n").paths, (std::vector<std::wstring>{L"/srv/a.pdf"}));
  EXPECT_TRUE(ParseGnomeCopiedFiles("file:///srv/a.pdf\nfile:///srv/b.pdf").paths.empty());
  EXPECT_TRUE(ParseGnomeCopiedFiles("move\nfile:///srv/a.pdf").paths.empty());
}

// The expected prefix shows space, %, # and ? escaped and CR LF after each line. Non-ASCII names,
// a name above the BMP and a newline inside a name all read back unchanged, with nothing refused.
TEST(FileUriList, FormattedListsReadBackToTheSamePaths) {
  const std::vector<std::wstring> paths{L"/srv/plain.pdf", L"/srv/with space/and%percent#hash?.pdf",
                                        L"/srv/\u00DCbersicht \u2713 \U0001F4C4.tif", L"/srv/line\nbreak.jpg"};
  const std::string text = FormatUriList(paths);
  EXPECT_TRUE(text.starts_with("file:///srv/plain.pdf\r\nfile:///srv/with%20space/and%25percent%23hash%3F.pdf\r\n"))
      << text;
  EXPECT_TRUE(text.ends_with("\r\n"));
  const FileListPaths read = ParseUriList(text);
  EXPECT_EQ(read.paths, paths);
  EXPECT_TRUE(read.refused.empty());
}

}  // namespace
}  // namespace deskmill
