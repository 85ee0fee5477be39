#include "deskmill/src/core/app/command_line_request.h"

#include <filesystem>
#include <system_error>

namespace deskmill {
namespace {

// A relative name means the folder this start was made in, which the running instance
// does not share.
std::string AbsoluteName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? file : absolute.string();
}

}  // namespace

void StoreCommandLineRequest(CRWRegistry& registry, const CommandLineParser& parsed) {
  if (parsed.file_name().empty()) return;
  registry.WriteString(kNextFileValue, AbsoluteName(parsed.file_name()));
  registry.WriteDword(kToDoValue, static_cast<std::uint32_t>(parsed.action()));
  registry.WriteDword(kPageCountValue, static_cast<std::uint32_t>(parsed.page_count()));
}

bool HasPendingRequest(CRWRegistry& registry) { return !registry.ReadString(kNextFileValue).empty(); }

bool PendingRequestIsUndo(CRWRegistry& registry) {
  return registry.ReadDword(kToDoValue, CommandLineParser::kNoAction) == CommandLineParser::kUndo;
}

std::optional<CommandLineRequest> TakeCommandLineRequest(CRWRegistry& registry, const std::string& current_file) {
  const std::string file = registry.ReadString(kNextFileValue);
  registry.WriteString(kNextFileValue, "");
  if (file.empty() || file == current_file) return std::nullopt;
  return CommandLineRequest{
      .file = file,
      .action = registry.ReadDword(kToDoValue, CommandLineParser::kNoAction),
      .page_count = registry.ReadDword(kPageCountValue, 1),
  };
}

}  // namespace deskmill
