#pragma once

// Every value the settings store keeps, with its name, type and default: the one place a
// default is written. The names are the store's file format: a renamed one loses what
// earlier starts kept under the old name.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "deskmill/src/core/storage/registry_values.h"

namespace deskmill {

// A number. Read while missing, or while it holds text, it is its default, which is then
// written back, so that after a first read the value exists in the store.
struct DwordSetting {
  std::string_view name;
  std::uint32_t default_value;
};

// A text. Read while missing it is empty and stays missing.
struct TextSetting {
  std::string_view name;
};

namespace settings {

// The command-line request carried out next; "todo" is 0 to open a document list, 1 to
// stamp, 2 to undo.
inline constexpr TextSetting kNextFile{"nextfile"};
inline constexpr DwordSetting kToDo{"todo", 0};
inline constexpr DwordSetting kPageCount{"pagecount", 1};
// The requests waiting behind it, oldest first.
inline constexpr TextSetting kLaterRequests{"laterrequests"};

// The document-list file open at the last orderly exit.
inline constexpr TextSetting kLastList{"file"};

// The main window's left, top, width and height; 0 where none was kept.
inline constexpr DwordSetting kFrameX{"frame_x", 0};
inline constexpr DwordSetting kFrameY{"frame_y", 0};
inline constexpr DwordSetting kFrameWidth{"frame_cx", 0};
inline constexpr DwordSetting kFrameHeight{"frame_cy", 0};

// Whether the question about back-up copies comes before a run.
inline constexpr DwordSetting kShowWarning{"show_warning", 1};

// The Options dialog's choices.
inline constexpr DwordSetting kAdvancedRenaming{"advanced_renaming", 0};
inline constexpr DwordSetting kLabelLayout{"label_layout", 0};

// The Quick Labels dialog's count and paper.
inline constexpr DwordSetting kLabelCount{"LabelCount", 1};
inline constexpr DwordSetting kLabelPaper{"LabelPaper", 0};

// The recent document lists, the oldest first, read until the first missing or empty one.
inline constexpr std::array<TextSetting, 4> kRecentFiles{{{"recent0"}, {"recent1"}, {"recent2"}, {"recent3"}}};
// The Documents page's column widths; 0 keeps the page's own width.
inline constexpr std::array<DwordSetting, 3> kListColumnWidths{{{"listcol0", 0}, {"listcol1", 0}, {"listcol2", 0}}};

}  // namespace settings

using AnySetting = std::variant<DwordSetting, TextSetting>;

// Every setting above, for the checks that span the table; a new setting joins it.
inline constexpr auto kEverySetting = std::to_array<AnySetting>({
    settings::kNextFile,
    settings::kToDo,
    settings::kPageCount,
    settings::kLaterRequests,
    settings::kLastList,
    settings::kFrameX,
    settings::kFrameY,
    settings::kFrameWidth,
    settings::kFrameHeight,
    settings::kShowWarning,
    settings::kAdvancedRenaming,
    settings::kLabelLayout,
    settings::kLabelCount,
    settings::kLabelPaper,
    settings::kRecentFiles[0],
    settings::kRecentFiles[1],
    settings::kRecentFiles[2],
    settings::kRecentFiles[3],
    settings::kListColumnWidths[0],
    settings::kListColumnWidths[1],
    settings::kListColumnWidths[2],
});

// The setting as `values` hold it, its default when they hold none or hold another type;
// nothing is written back, for a change made under the store's lock.
std::uint32_t SettingIn(const RegistryValues& values, const DwordSetting& setting);
std::string SettingIn(const RegistryValues& values, const TextSetting& setting);

}  // namespace deskmill
