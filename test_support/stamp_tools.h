#pragma once

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/stamp_fixture.h"

// Reading our output back with poppler's pdftotext.
namespace pagemill::server::testing {

struct Word {
  double x_min, y_min, x_max, y_max;  // from the top-left corner of the displayed page
  std::string text;
  double centre_x() const { return (x_min + x_max) / 2; }
};

struct PageWords {
  double width = 0, height = 0;
  std::vector<Word> words;
};

// Every page of `pdf` with the words that pdftotext finds on it.
inline std::vector<PageWords> words_by_page(const std::filesystem::path& pdf, bool crop_box = false) {
  const CommandResult result =
      run_command("pdftotext -q -bbox " + std::string(crop_box ? "-cropbox " : "") + quoted(pdf) + " -");
  std::vector<PageWords> pages;
  const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::istringstream lines(result.output);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, match, page)) {
      pages.push_back({std::stod(match[1]), std::stod(match[2]), {}});
    } else if (std::regex_search(line, match, word) && !pages.empty()) {
      pages.back().words.push_back(
          {std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4]), match[5]});
    }
  }
  return pages;
}

// The plain text of pages first to last (counting from 1), without the white space
// and page breaks around it.
inline std::string page_text(const std::filesystem::path& pdf, int first, int last) {
  std::string text = run_command("pdftotext -q -f " + std::to_string(first) + " -l " + std::to_string(last) + " " +
                                 quoted(pdf) + " -")
                         .output;
  const auto begin = text.find_first_not_of(" \n\f");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \n\f") - begin + 1);
}

inline CommandResult qpdf_check(const std::filesystem::path& pdf) {
  return run_command("qpdf --check " + quoted(pdf));
}

}  // namespace pagemill::server::testing
