// pagemill: the stamping server. Serves one pipe as its client ("connect-to-server",
// how the desktop application starts it) or as its creator ("run-server", by hand), or
// counts the pages of one document ("count-pages").
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "pagemill/src/common/heap.h"
#include "pagemill/src/server/code_pages.h"
#include "pagemill/src/server/handlers.h"
#include "pagemill/src/server/serve.h"
#include "pagemillcore/src/answers/error.h"
#include "protocol/src/os_string.h"
#include "protocol/src/protobuf_log.h"
#include "support/src/log.h"

namespace {

int fail(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

// A client that closes its connection between requests ends the server normally.
int served(const support::IoResult<void>& end) { return end.ok() ? 0 : fail(end.error().message); }

int count_pages_command(const std::string& file_name) {
  numbrell::CountPagesRequest request;
  request.set_allocated_file_path(protocol::os_string_box_from_path(file_name).release());
  const auto counted = pagemill::server::real_handlers().count_pages(request);
  // Printed as a client of the server would be told it.
  if (!counted.ok()) return fail(numbrell::describe_error(pagemillcore::answers::error::to_protocol(counted.error())));
  std::printf("%u\n", counted.value().page_count());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pagemill::server::map_program_code();
  pagemill::common::keep_freed_memory_for_next_requests();
  support::init_logging();
  protocol::route_protobuf_logs();
  // A client that goes away must end a write with an error, not the process.
  std::signal(SIGPIPE, SIG_IGN);

  CLI::App app("pagemill", "pagemill");
  std::string run_pipe_name;
  std::string file_name;
  std::string connect_pipe_name;
  CLI::App* run = app.add_subcommand("run-server", "Runs a pipe server and waits for clients to connect");
  run->add_option("pipe-name", run_pipe_name)->required();
  CLI::App* count = app.add_subcommand("count-pages", "Counts the pages in a PDF file");
  count->add_option("file-name", file_name)->required();
  CLI::App* connect = app.add_subcommand("connect-to-server", "Connect to a pipe server.");
  connect->add_option("pipe-name", connect_pipe_name)->required();
  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);

  if (run->parsed()) return served(pagemill::server::run_server(run_pipe_name, pagemill::server::real_handlers()));
  if (connect->parsed())
    return served(pagemill::server::connect_to_server(connect_pipe_name, pagemill::server::real_handlers()));
  if (count->parsed()) return count_pages_command(file_name);
  return 0;
}
