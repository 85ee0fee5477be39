#include "deskmill/src/core/pages/document_list_files.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "deskmill/src/core/app/command_line.h"
#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/storage/damaged_file_name.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/storage/registry_settings.h"
#include "deskmill/src/core/storage/replacing_file.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pages/run_page_model.h"
#include "platform/src/folders.h"
#include "platform/src/unique_fd.h"
#include "support/src/io_error.h"
#include "support/src/log.h"

namespace deskmill {

struct DocumentListFiles::Section {
  WizardPage page;
  const char* key;
};

namespace {

constexpr std::string_view kDocumentListFilesTarget = "deskmill::document_list_files";

// The section of each page; the Documents page loads last, as its list is the costly
// part to bring back when another section fails.
using Section = DocumentListFiles::Section;
constexpr std::array<Section, kWizardPageCount> kLoadOrder = {{
    {WizardPage::kBates, "Bates"},
    {WizardPage::kRun, "Run"},
    {WizardPage::kRename, "Rename"},
    {WizardPage::kDocuments, "List"},
}};

// Templates longer than a page can show; one of 200,000 characters froze the window.
constexpr std::size_t kMaxTemplateCharacters = 10000;

struct BoundedText {
  const char* section;
  const char* key;
};
constexpr std::array<BoundedText, 3> kTemplates = {{
    {"Bates", "NumberText"},
    {"Rename", "RenameDocCustom"},
    {"Rename", "RenamePageCustom"},
}};

// The longest JSON text of one character of a string: "\u001f".
constexpr std::size_t kMaxEscapedCharacterBytes = 6;
// The largest list or settings file this program writes within the bounds it reads back:
// every row's path (a path holds no control character, so each byte takes at most two,
// as "\\" does, and quotes and a comma), the log and the CSV text as far as they are
// kept, the templates, and room for the short settings. A larger file is no list this
// program wrote, and reading it would hold the window.
constexpr std::size_t kMaxListFileBytes =
    kMaxListRows * (2 * kMaxPathBytes + 3) +
    kMaxEscapedCharacterBytes *
        (kMaxSavedLogCharacters + kMaxSavedCsvBytes + kTemplates.size() * kMaxTemplateCharacters) +
    (1u << 20);

[[noreturn]] void ThrowUnreadable(int error_number) {
  throw DocumentListError(support::IoError::from_errno(error_number).text());
}

// The file's bytes as they lie on disk. Only a regular file is read: a pipe or device
// named as a list would stall the window.
std::string ReadDocumentText(const std::string& utf8_path) {
  const platform::UniqueFd descriptor(::open(utf8_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (descriptor.get() < 0) ThrowUnreadable(errno);
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) ThrowUnreadable(errno);
  if (!S_ISREG(status.st_mode)) throw DocumentListError("It is a folder or device, not a file.");
  if (static_cast<std::uint64_t>(status.st_size) > kMaxListFileBytes)
    throw DocumentListError("The file is " + std::to_string(status.st_size >> 20) +
                            " MB, more than any document list holds.");
  std::string text;
  // Grown chunk by chunk, the text would hold twice its size at each reallocation.
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowUnreadable(errno);
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read.
    if (text.size() > kMaxListFileBytes) throw DocumentListError("The file is more than any document list holds.");
  }
}

// The library's text without its "[json.exception.type_error.302] " prefix.
std::string JsonErrorText(const nlohmann::json::exception& error) {
  const std::string_view text = error.what();
  const std::size_t end = text.find("] ");
  return std::string(text.starts_with('[') && end != std::string_view::npos ? text.substr(end + 2) : text);
}

// The texts that a list keeps only the tail of: a longer one, which no list this program
// wrote holds, is cut while it is read, so that neither the reading nor the page that
// shows it takes more than the bound. A "Log" of 60 MB held the window for 22 s.
struct KeptTail {
  const char* section;
  const char* key;
  std::string (*kept)(const std::string&);
};
constexpr std::array<KeptTail, 2> kKeptTails = {{
    {"Run", "Log", [](const std::string& log) { return SavedLogTail(std::string_view(log)); }},
    {"Run", "CSV", &SavedCsvTail},
}};

// Builds the document as the library's own reader does, cutting the kept tails as they
// come, and never copying the text: reading takes little more than the file's size
// and the longest text in it.
class BoundedDocumentReader {
 public:
  explicit BoundedDocumentReader(nlohmann::json& document) : dom_(document) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(nlohmann::json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(nlohmann::json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(nlohmann::json::number_float_t value, const std::string& text) {
    return dom_.number_float(value, text);
  }
  bool string(std::string& value) {
    for (const KeptTail& tail : kKeptTails) {
      if (keys_.size() == 2 && keys_[0] == tail.section && keys_[1] == tail.key) value = tail.kept(value);
    }
    return dom_.string(value);
  }
  bool binary(nlohmann::json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) {
    keys_.emplace_back();
    return dom_.start_object(size);
  }
  bool key(std::string& name) {
    keys_.back() = name;
    return dom_.key(name);
  }
  bool end_object() {
    keys_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    keys_.emplace_back();
    return dom_.start_array(size);
  }
  bool end_array() {
    keys_.pop_back();
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom_;
  // For each object or array being read, the name of its member being read.
  std::vector<std::string> keys_;
};

// One JSON value from the start of the text; text after it is ignored, as it always was.
nlohmann::json ParseDocument(std::string_view text) {
  nlohmann::json document;
  try {
    BoundedDocumentReader reader(document);
    nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, false);
  } catch (const nlohmann::json::parse_error& error) {
    throw DocumentListError(text.empty() ? std::string("The file is empty.")
                                         : "The file is not a document list: its text breaks off or goes wrong at "
                                           "character " + std::to_string(error.byte) + ".");
  } catch (const nlohmann::json::exception& error) {
    throw DocumentListError("The file is not a document list: " + JsonErrorText(error));
  }
  if (!document.is_object()) throw DocumentListError("The file is not a document list: it holds no group of settings.");
  return document;
}

// A section's failure, said with the section's name: "The "Run" section has no "Log"
// setting."
[[noreturn]] void ThrowSectionError(const char* key, std::string_view what) {
  throw DocumentListError("The \"" + std::string(key) + "\" section " + std::string(what) + ".");
}

void CheckTemplateBounds(const nlohmann::json& document) {
  for (const BoundedText& bounded : kTemplates) {
    const auto section = document.find(bounded.section);
    if (section == document.end() || !section->is_object()) continue;
    const auto member = section->find(bounded.key);
    if (member == section->end() || !member->is_string()) continue;
    const std::size_t characters = Utf8ToWide(member->get_ref<const std::string&>()).size();
    if (characters > kMaxTemplateCharacters)
      ThrowSectionError(bounded.section, "holds a template of " + std::to_string(characters) + " characters for \"" +
                                             bounded.key + "\"; a template may have at most " +
                                             std::to_string(kMaxTemplateCharacters));
  }
}

}  // namespace

DocumentListFiles::DocumentListFiles(const WizardPageStates& pages, const Services& services)
    : pages_(pages), services_(services), journal_(services.settings_file) {}

PageState* DocumentListFiles::StateOf(WizardPage page) const {
  return pages_.states[static_cast<std::size_t>(NumberOf(page) - 1)];
}

void DocumentListFiles::LoadDocumentJson(const std::wstring& path, bool skip_list, CanceledListCheck on_cancel) {
  LoadDocumentText(ReadDocumentText(WideToUtf8(path)), skip_list, on_cancel);
}

void DocumentListFiles::LoadSection(const Section& section, nlohmann::json& document,
                                    CanceledListCheck on_cancel) const {
  const bool is_list = section.page == WizardPage::kDocuments;
  // A missing list is an empty one; every other section must be there.
  if (!is_list && !document.contains(section.key))
    throw DocumentListError("The file has no \"" + std::string(section.key) + "\" section.");
  try {
    if (is_list && pages_.rows != nullptr)
      pages_.rows->LoadRows(document[section.key], on_cancel);
    else
      StateOf(section.page)->LoadState(document[section.key]);
  } catch (const SectionError& error) {
    ThrowSectionError(section.key, error.what());
  }
}

void DocumentListFiles::LoadDocumentText(std::string_view text, bool skip_list, CanceledListCheck on_cancel) {
  LoadDocument(ParseDocument(text), skip_list, on_cancel);
}

void DocumentListFiles::LoadDocument(nlohmann::json document, bool skip_list, CanceledListCheck on_cancel) {
  CheckTemplateBounds(document);
  // A page that refuses its section may have taken part of it, and the pages before it
  // all of theirs: each is given back what it held. The list, loaded last, changes only
  // once it has loaded whole, so it never needs to be given back (and checked again).
  const nlohmann::json before = BuildDocumentJson();
  std::vector<const Section*> touched;
  try {
    for (const Section& section : kLoadOrder) {
      if (StateOf(section.page) == nullptr || (skip_list && section.page == WizardPage::kDocuments)) continue;
      if (section.page != WizardPage::kDocuments) touched.push_back(&section);
      LoadSection(section, document, on_cancel);
    }
  } catch (...) {
    for (const Section* section : touched) {
      nlohmann::json held = before.at(section->key);
      try {
        StateOf(section->page)->LoadState(held);
      } catch (const DesktopException& error) {
        support::log_error(kDocumentListFilesTarget, "the {} page could not take back its state: {}", section->key,
                           error.what());
      }
    }
    throw;
  }
}

nlohmann::json DocumentListFiles::BuildDocumentJson() const {
  nlohmann::json document = nlohmann::json::object();
  for (const Section& section : kLoadOrder) {
    if (PageState* const state = StateOf(section.page)) state->SaveState(document[section.key]);
  }
  return document;
}

std::string DocumentListFiles::DumpDocumentJson() const {
  // A byte that is no UTF-8 becomes U+FFFD rather than making the list unsavable.
  return BuildDocumentJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string DocumentListFiles::SaveDocumentJson(const std::wstring& path) const {
  std::string text = DumpDocumentJson();
  ReplaceFileContents(WideToUtf8(path), text);
  return text;
}

bool DocumentListFiles::MayReplaceList() const { return pages_.run == nullptr || !pages_.run->IsRunning(); }

bool DocumentListFiles::RefusedWhileRunWorks() {
  if (MayReplaceList()) return false;
  support::log_info(kDocumentListFilesTarget, "the list is not replaced while a run works on it");
  services_.dialogs.ShowError(std::wstring(LoadString(StringId::ListInUseByRun)));
  return true;
}

bool DocumentListFiles::OpenDocumentList(const std::wstring& path, bool ask_first) {
  if (RefusedWhileRunWorks()) return false;
  if (ask_first && !ConfirmDiscardChanges()) return false;
  try {
    LoadDocumentJson(path, false, CanceledListCheck::kKeepCurrentList);
    saved_snapshot_ = DumpDocumentJson();
    rows_renamed_ = false;
  } catch (const ListCheckCanceled&) {
    // The user stopped the open; the list and pages are as they were.
    return false;
  } catch (const DesktopException& error) {
    const std::wstring reason = Utf8ToWide(error.what());
    services_.dialogs.ShowError(
        FormatString(StringId::ErrorWhileOpening, {std::wstring_view(path), std::wstring_view(reason)}));
    return false;
  }
  current_path_ = path;
  services_.view.AddRecentFile(path);
  services_.view.ShowDocumentsPage();
  services_.view.UpdateTitle(path);
  return true;
}

// Beside the current list, where its neighbours are; without one (or when its folder is
// gone) in the documents folder, where the Insert command starts too. Never the
// program's working folder, which says nothing to the user.
std::wstring DocumentListFiles::DialogFolder() const {
  std::error_code error;
  const std::filesystem::path list_folder = std::filesystem::path(WideToUtf8(current_path_)).parent_path();
  if (list_folder.is_absolute() && std::filesystem::is_directory(list_folder, error))
    return Utf8ToWide(list_folder.string());
  const std::filesystem::path documents = platform::documents_dir();
  return Utf8ToWide((std::filesystem::is_directory(documents, error) ? documents : platform::home_dir()).string());
}

bool DocumentListFiles::OpenDocumentListFromDialog() {
  if (RefusedWhileRunWorks() || !ConfirmDiscardChanges()) return false;
  const std::optional<std::wstring> path = services_.dialogs.ChooseListToOpen(DialogFolder());
  return path && OpenDocumentList(*path, false);
}

bool DocumentListFiles::OpenRecentFile(const std::wstring& path) {
  if (path.empty() || path == current_path_) return false;
  return OpenDocumentList(path, true);
}

bool DocumentListFiles::NewDocumentListAfterAsking() {
  if (RefusedWhileRunWorks() || !ConfirmDiscardChanges()) return false;
  NewDocumentList();
  services_.view.ShowDocumentsPage();
  return true;
}

bool DocumentListFiles::SaveTo(const std::wstring& path) {
  try {
    saved_snapshot_ = SaveDocumentJson(path);
    rows_renamed_ = false;
    return true;
  } catch (const DesktopException& error) {
    const std::wstring reason = Utf8ToWide(error.what());
    services_.dialogs.ShowError(FormatString(StringId::UnexpectedSaveError, {std::wstring_view(reason)}));
    return false;
  }
}

bool DocumentListFiles::SaveDocumentList() {
  if (current_path_.empty()) return SaveDocumentListAs();
  return SaveTo(current_path_);
}

bool DocumentListFiles::SaveDocumentListAs() {
  const std::optional<std::wstring> path = services_.dialogs.ChooseListToSave(DialogFolder());
  // A cancelled dialog lets the caller go on.
  if (!path) return true;
  if (!SaveTo(*path)) return false;
  current_path_ = *path;
  services_.view.AddRecentFile(*path);
  services_.view.UpdateTitle(*path);
  return true;
}

void DocumentListFiles::NewDocumentList() {
  if (pages_.rows != nullptr) pages_.rows->ClearRows();
  if (pages_.run != nullptr) pages_.run->ClearLog();
  current_path_.clear();
  saved_snapshot_.clear();
  rows_renamed_ = false;
  services_.view.UpdateTitle({});
}

bool DocumentListFiles::ConfirmDiscardChanges() {
  if (pages_.rows == nullptr || pages_.rows->RowCount() == 0) return true;
  if (DumpDocumentJson() == saved_snapshot_) return true;
  const std::wstring question =
      current_path_.empty()
          ? std::wstring(LoadString(StringId::SaveChangedList))
          : FormatString(StringId::SaveChangedListTo, {std::wstring_view(current_path_)});
  switch (services_.dialogs.AskToSave(question)) {
    case SaveAnswer::kYes: return SaveDocumentList();
    case SaveAnswer::kNo: return true;
    case SaveAnswer::kCancel: break;
  }
  return false;
}

bool DocumentListFiles::ConfirmClose() {
  if (!rows_renamed_ || current_path_.empty() || !RowsDifferFromSavedList()) return true;
  support::log_info(kDocumentListFilesTarget, "a run renamed rows of {} since it was saved; the user is asked",
                    WideToUtf8(current_path_));
  return ConfirmDiscardChanges();
}

bool DocumentListFiles::RowsDifferFromSavedList() const {
  const nlohmann::json rows = BuildDocumentJson().value("List", nlohmann::json());
  try {
    return ParseDocument(saved_snapshot_).value("List", nlohmann::json()) != rows;
  } catch (const DocumentListError&) {
    return true;  // the file could not be read as it was opened
  }
}

void DocumentListFiles::RestoreStartupState() {
  startup_restored_ = true;
  const bool request_waits = !services_.registry.Get(settings::kNextFile).empty();
  const std::uint32_t action = services_.registry.Get(settings::kToDo);
  // A waiting stamp or undo request replaces the list anyway.
  const bool skip_list = request_waits && action != CommandLineParser::kNoAction;
  switch (RestoreSettingsFile(skip_list)) {
    case SettingsRestored::kWithList: RestoreLastDocumentList(); break;
    // The pages hold no list, so the last one comes from its own file; a title naming it
    // over the default pages would let Save write them over the user's list.
    case SettingsRestored::kNoFile:
      if (!skip_list) ReadLastDocumentList();
      break;
    case SettingsRestored::kWithoutList:
    case SettingsRestored::kDamaged: break;
  }
  TellDamagedStore();
  // Carried out also when the settings could not be restored: the user asked for it now.
  if (request_waits) services_.view.HandleCommandLineRequest();
}

DocumentListFiles::SettingsRestored DocumentListFiles::RestoreSettingsFile(bool skip_list) {
  std::error_code error;
  // The first start, or the file deleted since: the pages keep their defaults.
  if (!std::filesystem::exists(services_.settings_file, error)) return SettingsRestored::kNoFile;
  try {
    nlohmann::json document = ParseDocument(ReadDocumentText(services_.settings_file.string()));
    // The documents renamed since the file was written, by a run that the program did
    // not live to see end.
    if (const auto list = document.find("List"); !skip_list && list != document.end()) {
      const nlohmann::json saved = *list;
      journal_.FoldInto(*list);
      rows_renamed_ = *list != saved;
    }
    LoadDocument(std::move(document), skip_list, CanceledListCheck::kKeepRowsUnchecked);
    return skip_list ? SettingsRestored::kWithoutList : SettingsRestored::kWithList;
  } catch (const DesktopException& failure) {
    support::log_warn(kDocumentListFilesTarget, "settings file {} not restored: {}", services_.settings_file.string(),
                      failure.what());
    KeepDamagedSettings(failure.what());
    return SettingsRestored::kDamaged;
  } catch (...) {
    // Not read for a reason that says nothing about the file (memory): the exit leaves it
    // as it is for the next start, and the failure goes on to be told.
    keep_settings_file_ = true;
    throw;
  }
}

// The next exit would write the default pages over the file, and with it the list the
// user never saved: the file is kept under a name of its own, and the user told where.
void DocumentListFiles::KeepDamagedSettings(const std::string& reason) {
  const std::filesystem::path& settings = services_.settings_file;
  std::filesystem::path kept = DamagedFileName(settings);
  std::error_code error;
  std::filesystem::rename(settings, kept, error);
  if (error) {
    support::log_error(kDocumentListFilesTarget, "damaged settings file {} not kept aside: {}", settings.string(),
                       error.message());
    // Not written over either: the exit leaves the file as it is.
    keep_settings_file_ = true;
    kept = settings;
  }
  services_.dialogs.ShowError(FormatString(StringId::DamagedSettingsKept,
                                           {std::string_view(reason), std::wstring_view(Utf8ToWide(kept.string()))}));
}

// Found by the program's first writes, before any window could say so.
void DocumentListFiles::TellDamagedStore() {
  const std::optional<CRWRegistry::DamagedStore> damaged = services_.registry.TakeDamagedStore();
  if (!damaged) return;
  const std::wstring kept = Utf8ToWide(damaged->kept.string());
  services_.dialogs.ShowError(
      FormatString(damaged->copied ? StringId::DamagedStoreKept : StringId::DamagedStoreLeft, {std::wstring_view(kept)}));
}

void DocumentListFiles::RestoreLastDocumentList() {
  current_path_ = Utf8ToWide(services_.registry.Get(settings::kLastList));
  if (current_path_.empty()) return;
  // The list as it lies on disk, written as the pages write it, so that the next question
  // (and a request to open the list again) compares the restored pages with it rather
  // than with what was saved into the settings.
  try {
    saved_snapshot_ = ParseDocument(ReadDocumentText(WideToUtf8(current_path_)))
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const DocumentListError&) {
    saved_snapshot_.clear();
  }
  services_.view.UpdateTitle(current_path_);
}

void DocumentListFiles::ReadLastDocumentList() {
  const std::wstring path = Utf8ToWide(services_.registry.Get(settings::kLastList));
  if (path.empty()) return;
  try {
    LoadDocumentJson(path, false, CanceledListCheck::kKeepRowsUnchecked);
  } catch (const DesktopException& failure) {
    // Not asked for now: the start goes on without a list, and the list is left alone.
    support::log_warn(kDocumentListFilesTarget, "last document list {} not reopened: {}", WideToUtf8(path),
                      failure.what());
    return;
  }
  saved_snapshot_ = DumpDocumentJson();
  rows_renamed_ = false;
  current_path_ = path;
  services_.view.UpdateTitle(current_path_);
}

std::wstring DocumentListFiles::PathShownAsSaved() const {
  if (current_path_.empty() || DumpDocumentJson() != saved_snapshot_) return {};
  return current_path_;
}

void DocumentListFiles::WriteSettings() {
  if (const auto created = platform::create_dirs(services_.settings_file.parent_path()); !created)
    throw WhatException(services_.settings_file.parent_path().string() + ": " + created.error().text());
  SaveDocumentJson(Utf8ToWide(services_.settings_file.string()));
  journal_.Clear();
  services_.registry.Set(settings::kLastList, WideToUtf8(current_path_));
}

void DocumentListFiles::SaveSettings() {
  if (!startup_restored_ || keep_settings_file_) return;
  try {
    WriteSettings();
  } catch (const DesktopException& failure) {
    // The window is closing; the log is the one place left to tell.
    support::log_error(kDocumentListFilesTarget, "settings file {} not saved: {}", services_.settings_file.string(),
                       failure.what());
  }
}

std::optional<std::string> DocumentListFiles::BeginKeepingRenames() {
  try {
    // The journal would go on over a file that holds another list than the one the run
    // takes, and its renames would find no row there.
    if (keep_settings_file_)
      throw WhatException(services_.settings_file.string() +
                          " could not be read and is kept as it is, so the list cannot be saved beside it.");
    if (startup_restored_) WriteSettings();
    journal_.Begin();
  } catch (const DesktopException& failure) {
    support::log_warn(kDocumentListFilesTarget, "the renames of the run cannot be kept: {}", failure.what());
    return failure.what();
  }
  return std::nullopt;
}

std::filesystem::path SettingsFilePath() {
  return SettingsFolder() / WideToUtf8(LoadString(StringId::SettingsFileName));
}

std::wstring WindowTitle(std::wstring_view path) {
  if (path.empty()) return std::wstring(LoadString(StringId::ApplicationTitle));
  const std::size_t slash = path.rfind(L'/');
  const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  return FormatString(StringId::TitleWithFile, {name});
}

namespace {

std::wstring_view FileNameOf(std::wstring_view path) {
  const std::size_t slash = path.rfind(L'/');
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// Whether the name ends in an extension: a dot and a word after it. The dot of
// "Smith v. Jones" starts none.
bool HasExtension(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos || dot + 1 == name.size()) return false;
  const std::wstring_view after = name.substr(dot + 1);
  return after.find_first_of(L" \t") == std::wstring_view::npos;
}

}  // namespace

std::wstring WithListExtension(std::wstring_view path) {
  std::wstring result(path);
  const std::wstring_view name = FileNameOf(path);
  if (!name.empty() && !HasExtension(name)) result += LoadString(StringId::DocumentListExtension);
  return result;
}

std::optional<std::wstring> ListFileToSave(std::wstring_view path) {
  const std::wstring_view extension = LoadString(StringId::DocumentListExtension);
  std::wstring_view name = FileNameOf(path);
  // The save dialog selects the suggested name without its extension: a name typed with
  // the extension over it ends in the extension twice.
  const std::wstring twice = std::wstring(extension) + std::wstring(extension);
  if (name.ends_with(twice)) path.remove_suffix(extension.size());
  name = FileNameOf(path);
  // A folder typed over the name leaves the extension alone, which would be a hidden
  // file and no name.
  if (name.empty() || name == extension) return std::nullopt;
  return WithListExtension(path);
}

}  // namespace deskmill
