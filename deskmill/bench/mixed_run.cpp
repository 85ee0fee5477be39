// A stamp run, with renaming, of a production as firms send it: 60 documents, PDFs of
// text with scans among them (multi-frame Group 4 TIFFs and JPEGs of 300-dpi letter
// pages), one PDF listed with a wrong page count and one that cannot be read, through
// the real servers at 1, 2, 3 and 5 servers. Every run must tell, to the byte, what the
// first one told: the same log, the same CSV, the same names.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deskmill/bench/scratch_servers.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/tests/recording_sink.h"
#include "test_support/page_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScratch = fs::temp_directory_path() / ("mixed-run-bench-" + std::to_string(::getpid()));
const fs::path kOriginals = kScratch / "originals";
const fs::path kProduction = kScratch / "production";

struct Listed {
  std::string name;
  int pages;
};

// Lines of a letter page set in 10-point Helvetica, as a PDF from a word processor has.
std::string TextPage(int document, int page) {
  std::string content = "BT /F1 10 Tf 12 TL 72 720 Td";
  for (int line = 0; line < 50; ++line)
    content += " (Exhibit " + std::to_string(document) + ", page " + std::to_string(page) + ", line " +
               std::to_string(line) + ": the parties agree that the terms set out herein bind them.) '";
  return content + " ET";
}

std::string TextPdf(int document, int pages) {
  std::string kids;
  for (int page = 0; page < pages; ++page) kids += std::to_string(4 + 2 * page) + " 0 R ";
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
          " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  for (int page = 0; page < pages; ++page) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * page) + " 0 R >>");
    bodies.push_back(pdfkiln::test::stream_body(TextPage(document, page + 1)));
  }
  return pdfkiln::test::classic_pdf(bodies);
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

// A 300-dpi letter page as a scanner gives it: lines of dark marks where text is.
std::string ScanFrame(int frame) {
  std::string draw;
  for (int line = 0; line < 60; ++line) {
    const int y = 300 + line * 45;
    const int end = 2250 - ((line * 37 + frame * 101) % 700);
    draw += "rectangle 300," + std::to_string(y) + " " + std::to_string(end) + "," + std::to_string(y + 22) + " ";
  }
  return " \\( -size 2550x3300 xc:white -fill black -draw '" + draw +
         "' \\)";
}

void MakeTiff(const fs::path& path, int frames) {
  std::string command = "convert";
  for (int frame = 0; frame < frames; ++frame) command += ScanFrame(frame);
  Run(command + " -monochrome -density 300 -units PixelsPerInch -compress Group4 '" + path.string() + "'");
}

void MakeJpeg(const fs::path& path, int seed) {
  Run("convert" + ScanFrame(seed) +
      " -colorspace Gray -blur 0x0.6 -density 300 -units PixelsPerInch -quality 85 '" + path.string() + "'");
}

// The list in its order: eight scans spread among 52 PDFs of 1 to 40 pages; the PDF at
// place 20 is listed with one page fewer than it has, and the one at place 41 is no PDF.
const std::vector<Listed>& Production() {
  static const std::vector<Listed> listed = [] {
    fs::create_directories(kOriginals);
    std::vector<Listed> list;
    int scans = 0;
    for (int place = 0; place < 60; ++place) {
      const std::string number = std::to_string(100 + place);
      if (place % 7 == 3 && scans < 8) {
        const int frames = 2 + scans % 3;
        if (scans % 2 == 0) {
          list.push_back({"scan " + number + ".tif", frames});
          MakeTiff(kOriginals / list.back().name, frames);
        } else {
          list.push_back({"photo " + number + ".jpg", 1});
          MakeJpeg(kOriginals / list.back().name, scans);
        }
        ++scans;
        continue;
      }
      const int pages = 1 + (place * 13) % 40;
      list.push_back({"exhibit " + number + ".pdf", place == 20 ? pages - 1 : pages});
      std::ofstream(kOriginals / list.back().name, std::ios::binary)
          << (place == 41 ? std::string("not a PDF at all\n") : TextPdf(place, pages));
    }
    return list;
  }();
  return listed;
}


// The production afresh under the same folder, so that every run tells the same paths.
std::vector<deskmill::DocumentEntry> FreshProduction() {
  fs::remove_all(kProduction);
  fs::create_directories(kProduction);
  std::vector<deskmill::DocumentEntry> entries;
  for (const Listed& document : Production()) {
    const fs::path path = kProduction / document.name;
    fs::copy_file(kOriginals / document.name, path);
    deskmill::bench::SyncToDisk(path);
    entries.push_back({nullptr, static_cast<std::int32_t>(entries.size()), deskmill::Utf8ToWide(path.string()),
                       document.pages});
  }
  return entries;
}

deskmill::StampJob ProductionJob() {
  deskmill::StampJob::Settings settings;
  settings.bates_template = "ABC[bates-number:000001]";
  settings.location_code = deskmill::kBottomRight;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  settings.document_rename_template = "ABC[first-bates:000001]-[last-bates:000001]";
  deskmill::StampJob job(settings);
  std::int64_t pages = 0;
  for (const Listed& document : Production()) pages += document.pages;
  job.SetRunTotals(static_cast<std::int32_t>(Production().size()), pages);
  return job;
}

// What a run tells: its log and its CSV, which name every document's numbers and name.
std::string Told(const deskmill::testing::RecordingSink& sink) {
  return deskmill::WideToUtf8(sink.shownText()) + "\n" + sink.csvText();
}

void StampAndCompare(std::vector<deskmill::DocumentEntry> documents, deskmill::ServerLeases& leases) {
  deskmill::testing::RecordingSink sink;
  deskmill::RunJob(ProductionJob(), std::move(documents), sink, leases).ThreadMain();
  static const std::string first = [&] {
    // Kept for a comparison with another build's runs, when asked for.
    if (const char* keep = std::getenv("MIXED_RUN_TOLD"); keep != nullptr) std::ofstream(keep) << Told(sink);
    return Told(sink);
  }();
  // One error line (the file that is no PDF) and 59 documents renamed.
  if (Told(sink) != first || first.find("was not stamped") == std::string::npos) {
    std::fputs(Told(sink).c_str(), stderr);
    std::abort();
  }
}

void MixedProductionOverServers(benchmark::State& state) {
  deskmill::bench::UseScratchServers(kScratch, PAGEMILL_PROGRAM);
  Production();
  const auto servers = static_cast<std::size_t>(state.range(0));
  deskmill::ServerPool pool(servers);
  deskmill::bench::AwaitIdleServers(pool, servers);
  deskmill::PoolLeases leases(pool);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<deskmill::DocumentEntry> documents = FreshProduction();
    state.ResumeTiming();
    StampAndCompare(std::move(documents), leases);
  }
}

const struct ScratchRemover {
  ~ScratchRemover() { fs::remove_all(kScratch); }
} kScratchRemover;

BENCHMARK(MixedProductionOverServers)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

}  // namespace
