#pragma once

// The name of every value the settings store keeps. The names are the store's file
// format: a renamed one loses what earlier starts kept under the old name.

#include <cstddef>
#include <string>
#include <string_view>

namespace deskmill {

// The command-line request carried out next.
inline constexpr std::string_view kNextFileValue = "nextfile";
inline constexpr std::string_view kToDoValue = "todo";
inline constexpr std::string_view kPageCountValue = "pagecount";
// The requests waiting behind it, oldest first.
inline constexpr std::string_view kLaterRequestsValue = "laterrequests";

// The document-list file open at the last orderly exit.
inline constexpr std::string_view kLastListValue = "file";

// The main window's left, top, width and height.
inline constexpr std::string_view kFrameX = "frame_x";
inline constexpr std::string_view kFrameY = "frame_y";
inline constexpr std::string_view kFrameWidth = "frame_cx";
inline constexpr std::string_view kFrameHeight = "frame_cy";

// Whether the question about back-up copies comes before a run.
inline constexpr std::string_view kShowWarningValue = "show_warning";

// The Options dialog's choices.
inline constexpr std::string_view kAdvancedRenamingValue = "advanced_renaming";
inline constexpr std::string_view kLabelLayoutValue = "label_layout";

// The Quick Labels dialog's count and paper.
inline constexpr std::string_view kLabelCountValue = "LabelCount";
inline constexpr std::string_view kLabelPaperValue = "LabelPaper";

// The recent document lists: "recent0" (the oldest) up to "recent3", read until the
// first missing or empty one.
std::string RecentFileValueName(std::size_t number);
// The Documents page's column widths: "listcol0" to "listcol2".
std::string ListColumnValueName(int column);

}  // namespace deskmill
