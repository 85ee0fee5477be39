#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

// Random names for the files written beside a document.
namespace pdfkiln {

// Asked for n characters, gives n characters drawn uniformly from a-z and 0-9.
class RandomNameSource {
 public:
  virtual ~RandomNameSource() = default;
  virtual std::string characters(std::size_t n) = 0;
};

// A source drawing from the system's random source.
std::unique_ptr<RandomNameSource> random_name_source();

// The same folder, the file's stem, "-", 10 random characters, "." and the extension
// (no "-" without a stem, no "." without an extension). Existence is not checked.
std::filesystem::path sibling_path(const std::filesystem::path& path, RandomNameSource& names);

}  // namespace pdfkiln
