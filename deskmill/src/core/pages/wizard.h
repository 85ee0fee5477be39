#pragma once

#include <optional>
#include <string_view>

namespace deskmill {

// The wizard's pages by number, in tab order.
enum class WizardPage { kBates = 1, kDocuments = 2, kRename = 3, kRun = 4 };

inline constexpr int kWizardPageCount = 4;

// The page of a number from 1 to 4; none for any other number.
std::optional<WizardPage> WizardPageOfNumber(long number);
int NumberOf(WizardPage page);
// After the last page comes the first, before the first the last.
WizardPage NextPage(WizardPage page);
WizardPage PreviousPage(WizardPage page);

std::wstring_view TabCaption(WizardPage page);
// The help page of a wizard page, a file installed beside the program; on the Bates page
// while its Quick Labels dialog is open, that dialog's page.
std::string_view HelpPage(WizardPage page, bool quick_labels_open);

}  // namespace deskmill
