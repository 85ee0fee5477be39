/*
 * Keeps command-line requests in the settings store as one next request, spread over three
 * settings, and a JSON array of later ones. Storing fills the next request when none is set, and
 * otherwise appends to the array up to kMaxWaitingRequests. Taking moves the array's front into
 * the next request and passes over requests for the open file. Every change runs in one
 * registry.Update callback, whose return says whether anything is written. An empty next file name
 * marks the store as holding no request.
 */
#include "deskmill/src/core/app/command_line_request.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>
#include <vector>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/documents/document_failure.h"
#include "deskmill/src/core/storage/registry_settings.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

constexpr std::string_view kLogTarget = "deskmill::instance";

// A relative name means the folder this start was made in, which the running instance
// does not share.
std::string AbsoluteName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // When the absolute form cannot be made, the name is kept as given.
  return error ? file : absolute.string();
}

static_assert(settings::kToDo.default_value == CommandLineParser::kNoAction,
              "a start without a request opens a document list");

// The requests behind the next one, as the store keeps them: [[file, action, pages], ...].
// A value that is damaged, or not the store's own, counts as none.
std::vector<CommandLineRequest> LaterRequests(const RegistryValues& values) {
  std::vector<CommandLineRequest> later;
  // Without exceptions a parse failure yields a discarded value, which is no array, so damaged
  // text reads as an empty list.
  const nlohmann::json kept = nlohmann::json::parse(SettingIn(values, settings::kLaterRequests), nullptr, false);
  if (!kept.is_array()) return later;
  for (const nlohmann::json& entry : kept) {
    // A malformed entry is skipped alone, and negative numbers fail the unsigned test.
    if (!entry.is_array() || entry.size() != 3 || !entry[0].is_string() || !entry[1].is_number_unsigned() ||
        !entry[2].is_number_unsigned())
      continue;
    later.push_back({entry[0].get<std::string>(), entry[1].get<std::uint32_t>(), entry[2].get<std::uint32_t>()});
  }
  return later;
}

void SetLaterRequests(RegistryValues& values, const std::vector<CommandLineRequest>& later) {
  // An empty list removes the setting rather than keeping "[]".
  if (later.empty()) {
    values.erase(std::string(settings::kLaterRequests.name));
    return;
  }
  nlohmann::json kept = nlohmann::json::array();
  for (const CommandLineRequest& request : later) kept.push_back({request.file, request.action, request.page_count});
  values.insert_or_assign(std::string(settings::kLaterRequests.name), kept.dump());
}

void SetNext(RegistryValues& values, const CommandLineRequest& request) {
  values.insert_or_assign(std::string(settings::kNextFile.name), request.file);
  values.insert_or_assign(std::string(settings::kToDo.name), request.action);
  values.insert_or_assign(std::string(settings::kPageCount.name), request.page_count);
}

std::optional<CommandLineRequest> NextOf(const RegistryValues& values) {
  std::string file = SettingIn(values, settings::kNextFile);
  if (file.empty()) return std::nullopt;
  return CommandLineRequest{
      .file = std::move(file),
      .action = SettingIn(values, settings::kToDo),
      .page_count = SettingIn(values, settings::kPageCount),
  };
}

}  // namespace

RequestStored StoreCommandLineRequest(CRWRegistry& registry, const CommandLineParser& parsed) {
  // Switches without a file, such as "-stamp" alone, store nothing.
  if (parsed.file_name().empty()) return RequestStored::kNothing;
  const CommandLineRequest request{
      .file = AbsoluteName(parsed.file_name()),
      .action = static_cast<std::uint32_t>(parsed.action()),
      .page_count = static_cast<std::uint32_t>(parsed.page_count()),
  };
  // A name that the lossy UTF-8 conversion would alter could not be stored and read back as it
  // was.
  if (support::lossy_utf8(request.file) != request.file) return RequestStored::kNameNotText;
  RequestStored stored = RequestStored::kStored;
  const bool written = registry.Update([&](RegistryValues& values) {
    // The first request goes straight into the next slot.
    if (!NextOf(values)) {
      SetNext(values, request);
      return true;
    }
    std::vector<CommandLineRequest> later = LaterRequests(values);
    // Returning false leaves the store untouched; setting kTooMany first keeps the check below
    // from calling it kNotWritten.
    if (later.size() >= kMaxWaitingRequests) {
      stored = RequestStored::kTooMany;
      return false;
    }
    later.push_back(request);
    SetLaterRequests(values, later);
    return true;
  });
  if (!written && stored == RequestStored::kStored) stored = RequestStored::kNotWritten;
  if (stored == RequestStored::kStored) support::log_info(kLogTarget, "request for {} stored", request.file);
  return stored;
}

std::string RequestStoredMessage(RequestStored stored, const std::string& file) {
  // The name is shown after lossy conversion, so a name that is not UTF-8 still prints as text.
  const std::string shown = support::lossy_utf8(file);
  switch (stored) {
    case RequestStored::kNameNotText:
      return "numbrell: the name of " + shown +
             " is not UTF-8 text, so the file cannot be taken by that name. Rename it and try again.";
    case RequestStored::kTooMany:
      return "numbrell: " + std::to_string(kMaxWaitingRequests) + " earlier requests still wait for Numbrell, so " +
             shown + " was not taken. Try again once they are done.";
    case RequestStored::kNotWritten:
      return "numbrell: the request for " + shown + " could not be written to the settings in " +
             SettingsFolder().string() + ". Check that this folder can be written.";
    case RequestStored::kNothing:
    case RequestStored::kStored: break;
  }
  return {};
}

bool HasPendingRequest(CRWRegistry& registry) { return !registry.Get(settings::kNextFile).empty(); }

bool PendingRequestIsUndo(CRWRegistry& registry) {
  return registry.Get(settings::kToDo) == CommandLineParser::kUndo;
}

std::optional<CommandLineRequest> TakeCommandLineRequest(CRWRegistry& registry, const std::string& current_file) {
  std::optional<CommandLineRequest> taken;
  // A request that cannot be taken off the store would be carried out again and again.
  const bool written = registry.Update([&](RegistryValues& values) {
    std::optional<CommandLineRequest> next = NextOf(values);
    if (!next) return false;
    std::vector<CommandLineRequest> later = LaterRequests(values);
    // Take next A (the open file) with later [B, C]. A is passed over and B becomes next; then B
    // is taken and C becomes next, with the list now empty. With A alone, the next file is cleared
    // and nothing is taken.
    for (;;) {
      if (next->file != current_file) taken = next;
      if (later.empty()) {
        values.insert_or_assign(std::string(settings::kNextFile.name), std::string());
        break;
      }
      SetNext(values, later.front());
      later.erase(later.begin());
      if (taken) break;
      next = NextOf(values);
    }
    SetLaterRequests(values, later);
    return true;
  });
  // A failed write returns nothing, so what was taken stays waiting.
  return written ? taken : std::nullopt;
}

bool NamesDocument(const std::string& file) {
  const std::wstring path = Utf8ToWide(file);
  // A document either by its name or by what KindOfFile finds in the file.
  return KindByName(path) != DocumentKind::kUnknown || KindOfFile(path) != DocumentKind::kUnknown;
}

}  // namespace deskmill
