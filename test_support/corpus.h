#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The real-world corpus: PDFs from elsewhere, with a manifest of what qpdf makes of
// each, which only the corpus tests read. It is the folder NUMBRELL_CORPUS_DIR names at
// run time, else "shared/corpus" beside the source tree; a clone on its own has none.
namespace test_support {

inline std::filesystem::path corpus_dir() {
  const char* const named = std::getenv("NUMBRELL_CORPUS_DIR");
  if (named != nullptr && *named != '\0') return named;
  return std::filesystem::path(NUMBRELL_SOURCE_DIR).parent_path() / "shared" / "corpus";
}

// The one line a corpus test skips with when there is no corpus, else nothing.
inline std::optional<std::string> corpus_absence() {
  const std::filesystem::path dir = corpus_dir();
  if (std::filesystem::is_regular_file(dir / "manifest.tsv")) return std::nullopt;
  return "real-world corpus skipped: no manifest.tsv in " + dir.string() +
         " (set NUMBRELL_CORPUS_DIR to the corpus folder to run it)";
}

}  // namespace test_support
