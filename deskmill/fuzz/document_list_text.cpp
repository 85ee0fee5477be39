// Feeds arbitrary bytes to the document-list reader as the text of a list file, with
// pages that take the sections of the real ones: a text that loads must write out and
// load back to the same text, and one that fails must leave every page as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/tests/stand_in_pages.h"

namespace {

using deskmill::testing::NoDialogs;
using deskmill::testing::NoView;

// Pages with something in every section, so that a failed load has state to lose.
struct Session {
  Session() : files(Filled(pages).States(), {registry, dialogs, view, "/nonexistent/Numbrell4.settings"}) {}

  static deskmill::testing::StandInPages& Filled(deskmill::testing::StandInPages& pages) {
    pages.documents.rows = {"/cases/a.pdf", "/cases/b.tif"};
    pages.run.log = "Stamped";
    return pages;
  }

  deskmill::testing::StandInPages pages;
  deskmill::CRWRegistry registry{"/nonexistent/1.0.reg"};
  NoDialogs dialogs;
  NoView view;
  deskmill::DocumentListFiles files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Session first;
  const std::string before = first.files.DumpDocumentJson();
  try {
    first.files.LoadDocumentText(text, false);
  } catch (const deskmill::DocumentListError&) {
    if (first.files.DumpDocumentJson() != before) std::abort();
    return 0;
  }
  const std::string loaded = first.files.DumpDocumentJson();
  Session second;
  second.files.LoadDocumentText(loaded, false);
  if (second.files.DumpDocumentJson() != loaded) std::abort();
  return 0;
}
