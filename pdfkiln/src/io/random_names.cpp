/*
 * Makes random names for files placed beside a document, using system randomness or a given
 * RandomNameSource.
 */
#include "pdfkiln/src/io/random_names.h"

#include "support/src/random_text.h"

namespace pdfkiln {
namespace {

class SystemRandomNames final : public RandomNameSource {
 public:
  std::string characters(std::size_t n) override { return support::random_lowercase_alnum(n); }
};

}  // namespace

std::unique_ptr<RandomNameSource> random_name_source() { return std::make_unique<SystemRandomNames>(); }

std::filesystem::path sibling_path(const std::filesystem::path& path, RandomNameSource& names) {
  std::string name;
  const std::filesystem::path file_name = path.filename();
  // For example, report.pdf in /docs becomes /docs/report-, then ten random characters, then .pdf.
  if (file_name.has_stem()) name = file_name.stem().string() + "-";
  name += names.characters(10);
  if (file_name.has_extension()) name += file_name.extension().string();
  return path.parent_path() / name;
}

}  // namespace pdfkiln
