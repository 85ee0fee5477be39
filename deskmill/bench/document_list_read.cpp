// Opening a document list whose run log is far longer than any list the program writes
// (a list written by hand or by an older version): the time, and the memory the read
// takes at its peak beyond what the process held before, as a multiple of the file's
// size. Each read runs in a child process of its own, whose peak starts at the fork.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/tests/stand_in_pages.h"
#include "test_support/scratch.h"

namespace {

using deskmill::testing::NoDialogs;
using deskmill::testing::NoView;

// A list of a few documents whose log holds `bytes` of run lines, as stamp runs write them.
void WriteListWithLongLog(const std::filesystem::path& file, std::size_t bytes) {
  deskmill::testing::StandInPages pages;
  deskmill::CRWRegistry registry(file.parent_path() / "1.0.reg");
  NoDialogs dialogs;
  NoView view;
  const deskmill::DocumentListFiles files(pages.States(), {registry, dialogs, view, file.parent_path() / "settings"});
  nlohmann::json list = files.BuildDocumentJson();
  list["List"] = {"/cases/Exhibit 1.pdf", "/cases/Exhibit 2.pdf"};
  std::string log;
  log.reserve(bytes + 100);
  for (int line = 0; log.size() < bytes; ++line)
    log += "ABC" + std::to_string(100000 + line) + "-ABC" + std::to_string(100004 + line) +
           "  /cases/Smith v. Jones/Exhibit " + std::to_string(line) + ".pdf\r\n";
  list["Run"]["Log"] = std::move(log);
  std::ofstream(file, std::ios::binary) << list.dump();
}

long ResidentKilobytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct ReadFigures {
  double seconds = 0;
  long peak_kilobytes = 0;
};

// Reads the list in a child process and returns its time and its peak beyond the start.
ReadFigures ReadInChild(const std::filesystem::path& file) {
  std::array<int, 2> channel{};
  if (pipe(channel.data()) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const long start = ResidentKilobytes();
    deskmill::testing::StandInPages pages;
    deskmill::CRWRegistry registry(file.parent_path() / "1.0.reg");
    NoDialogs dialogs;
    NoView view;
    deskmill::DocumentListFiles files(pages.States(), {registry, dialogs, view, file.parent_path() / "settings"});
    const auto began = std::chrono::steady_clock::now();
    files.OpenDocumentList(deskmill::Utf8ToWide(file.string()), false);
    ReadFigures figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peak_kilobytes = usage.ru_maxrss - start;
    if (pages.run.log.empty()) figures.peak_kilobytes = -1;  // the list did not open
    (void)!write(channel[1], &figures, sizeof figures);
    _exit(0);
  }
  close(channel[1]);
  ReadFigures figures;
  if (read(channel[0], &figures, sizeof figures) != sizeof figures) figures = {};
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return figures;
}

void OpenListWithLongLog(benchmark::State& state) {
  const test_support::ScratchFolder scratch;
  const std::filesystem::path file = scratch / "long log.nbl4";
  WriteListWithLongLog(file, static_cast<std::size_t>(state.range(0)) << 20);
  const double file_bytes = static_cast<double>(std::filesystem::file_size(file));
  ReadFigures last;
  for (auto _ : state) {
    last = ReadInChild(file);
    state.SetIterationTime(last.seconds);
  }
  state.counters["file_MB"] = file_bytes / (1 << 20);
  state.counters["peak_MB"] = static_cast<double>(last.peak_kilobytes) / 1024;
  state.counters["peak_per_file_size"] = static_cast<double>(last.peak_kilobytes) * 1024 / file_bytes;
}
BENCHMARK(OpenListWithLongLog)->Arg(6)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
