#pragma once

// Writing label sheets into a scratch folder and reading them back with qpdf and
// poppler.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "deskmill/src/core/labels/draw_label.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "test_support/stamp_fixture.h"

namespace deskmill::testing {

using pagemill::server::testing::quoted;
using pagemill::server::testing::read_file;
using pagemill::server::testing::run_command;
using pagemill::server::testing::ScratchFolder;

inline StampJob::Settings TwoLineSettings() {
  StampJob::Settings settings;
  settings.bates_template = "EXHIBIT\r\nABC-000001";
  settings.location_code = kBottomCenter;
  settings.distance_in_points = 4;
  settings.font_index = 4;
  settings.font_size_in_points = 9;
  return settings;
}

inline const LabelLayout& Stock(std::size_t index) { return *LabelStocks().at(index).layout; }

// Constructs, begins, draws every label and finishes; answers the writer, whose job
// shows the state after the last label.
inline std::unique_ptr<LabelSheetWriter> WriteSheet(const std::filesystem::path& path,
                                                    const StampJob::Settings& settings, const LabelLayout& layout,
                                                    std::vector<LabelEntry> entries,
                                                    LabelOrder order = LabelOrder::kAcrossThenDown) {
  auto writer = std::make_unique<LabelSheetWriter>(std::make_unique<StampJob>(settings), layout, std::move(entries),
                                                   path.wstring(), order);
  writer->BeginDocument();
  while (writer->NextLabel()) {
  }
  writer->Finish();
  return writer;
}

inline std::vector<LabelEntry> OneEntry(std::uint32_t labels) { return {{L"/docs/one.pdf", labels}}; }

// One word of pdftotext's bounding-box output; y grows downwards from the page top.
struct Word {
  int page;
  double x_min, y_min, x_max, y_max;
  std::string text;
};

inline std::vector<Word> Words(const std::filesystem::path& pdf) {
  const std::string html = run_command("pdftotext -bbox " + quoted(pdf) + " -").output;
  std::vector<Word> words;
  int page = 0;
  const std::regex token(R"re(<page |<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">([^<]*)</word>)re");
  for (std::sregex_iterator i(html.begin(), html.end(), token), end; i != end; ++i) {
    const std::smatch& m = *i;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return words;
}

// The document's objects as qpdf gives them: "obj:N 0 R" -> {"value": ...} or
// {"stream": {"dict": ...}}.
inline nlohmann::json Objects(const std::filesystem::path& pdf) {
  const nlohmann::json document = nlohmann::json::parse(run_command("qpdf --json=2 --json-key=qpdf " + quoted(pdf)).output);
  return document.at("qpdf").at(1);
}

inline const nlohmann::json& Deref(const nlohmann::json& objects, const nlohmann::json& reference) {
  return objects.at("obj:" + reference.get<std::string>()).at("value");
}

// pdftotext measures glyph boxes by the font's ascent and descent, which reach a
// little past the cell a label is clipped to.
constexpr double kGlyphSlack = 1.5;

inline LabelCell CellOf(const LabelLayout& layout, int row, int column) {
  return {column * layout.horizontal_pitch + layout.left_margin,
          layout.page_height - layout.top_margin - layout.label_height - row * layout.vertical_pitch,
          layout.label_width, layout.label_height};
}

inline bool Inside(const Word& word, const LabelCell& cell, double page_height) {
  const double top = page_height - cell.y - cell.height;
  return word.x_min >= cell.x - kGlyphSlack && word.x_max <= cell.x + cell.width + kGlyphSlack &&
         word.y_min >= top - kGlyphSlack && word.y_max <= top + cell.height + kGlyphSlack;
}

inline int PageCount(const std::filesystem::path& pdf) {
  return std::stoi(run_command("qpdf --show-npages " + quoted(pdf)).output);
}

}  // namespace deskmill::testing
