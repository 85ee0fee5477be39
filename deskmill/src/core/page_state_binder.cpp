/*
 * Moves a page's settings between its fields and one JSON section, in the direction the binder was
 * made for: a load reads each named member into the field and a save writes the field under that
 * name. Wide texts are kept in the section as UTF-8.
 */
#include "deskmill/src/core/page_state_binder.h"

#include <utility>

#include "deskmill/src/core/text.h"

namespace deskmill {

const nlohmann::json& PageStateBinder::Member(std::string_view key) const {
  // at() rather than operator[]: a missing member must fail the load, never read as null.
  return std::as_const(section_).at(std::string(key));
}

void PageStateBinder::Bind(std::string_view key, bool& checked) {
  if (direction_ == StateDirection::kLoad)
    checked = Member(key).get<bool>();
  else
    section_[std::string(key)] = checked;
}

void PageStateBinder::Bind(std::string_view key, int& selection) {
  if (direction_ == StateDirection::kLoad)
    selection = Member(key).get<int>();
  else
    section_[std::string(key)] = selection;
}

void PageStateBinder::Bind(std::string_view key, std::string& text) {
  if (direction_ == StateDirection::kLoad)
    text = Member(key).get<std::string>();
  else
    section_[std::string(key)] = text;
}

void PageStateBinder::Bind(std::string_view key, std::wstring& text) {
  if (direction_ == StateDirection::kLoad) {
    text = Utf8ToWide(Member(key).get<std::string>());
  } else {
    section_[std::string(key)] = WideToUtf8(text);
  }
}

// The whole section is one array of texts. A load builds the new list aside and assigns it only at
// the end, so a failure leaves `texts` as it was. A save replaces whatever the section held.
void PageStateBinder::BindElements(std::vector<std::wstring>& texts) {
  if (direction_ == StateDirection::kLoad) {
    std::vector<std::wstring> loaded;
    for (const std::string& element : std::as_const(section_).get<std::vector<std::string>>())
      loaded.push_back(Utf8ToWide(element));
    texts = std::move(loaded);
  } else {
    section_ = nlohmann::json::array();
    for (const std::wstring& text : texts) section_.push_back(WideToUtf8(text));
  }
}

}  // namespace deskmill
