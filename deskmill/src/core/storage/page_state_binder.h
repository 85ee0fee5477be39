#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {

enum class StateDirection { kLoad, kSave };

// What a page's section holds that the page cannot take, in words that follow "The
// "Bates" section ": "has no "Location" setting".
class SectionError : public DesktopError<ErrorKind::kFile> {
 public:
  using DesktopError::DesktopError;
};

// Binds a page's values to the members of its section of a document-list or settings
// file, in one direction per use, so that a page lists each value once for both.
// Loading takes a member as it stands: a missing member or one of another JSON type
// throws SectionError, and the values bound before it stay loaded.
class PageStateBinder {
 public:
  PageStateBinder(nlohmann::json& section, StateDirection direction) : section_(section), direction_(direction) {}

  StateDirection direction() const { return direction_; }

  // A check box or radio button.
  void Bind(std::string_view key, bool& checked);
  // A combo box's selected index, -1 for no selection.
  void Bind(std::string_view key, int& selection);
  // A box's text or a string member of the page, as UTF-8.
  void Bind(std::string_view key, std::string& text);
  // The same for text the page holds wide; stored as UTF-8.
  void Bind(std::string_view key, std::wstring& text);
  // The whole section as an array of texts (the document list's paths), as UTF-8. A
  // null section (a file without it) loads no texts; any other that is no array, or an
  // element that is no string, fails the load and leaves `texts` as it was.
  void BindElements(std::vector<std::wstring>& texts);

 private:
  const nlohmann::json& Member(std::string_view key) const;

  nlohmann::json& section_;
  const StateDirection direction_;
};

}  // namespace deskmill
