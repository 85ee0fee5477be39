/*
 * Maps page numbers to wizard pages, steps through the pages as a ring, and names each page's tab
 * and help file; the enum's values are the page numbers, so each conversion is a cast.
 */
#include "deskmill/src/core/pages/wizard.h"

namespace deskmill {

std::optional<WizardPage> WizardPageOfNumber(long number) {
  if (number < 1 || number > kWizardPageCount) return std::nullopt;
  return static_cast<WizardPage>(number);
}

int NumberOf(WizardPage page) { return static_cast<int>(page); }

// Worked: kRun is 4, and 4 % 4 + 1 gives 1, kBates; kBates gives 2.
WizardPage NextPage(WizardPage page) { return static_cast<WizardPage>(NumberOf(page) % kWizardPageCount + 1); }

WizardPage PreviousPage(WizardPage page) {
  // Adding the count first keeps the left side from going below zero: kBates gives (1 + 4 - 2) % 4
  // + 1 = 4, kRun.
  return static_cast<WizardPage>((NumberOf(page) + kWizardPageCount - 2) % kWizardPageCount + 1);
}

std::wstring_view TabCaption(WizardPage page) {
  switch (page) {
    case WizardPage::kBates: return L"Bates Numbers";
    case WizardPage::kDocuments: return L"Documents";
    case WizardPage::kRename: return L"Rename";
    case WizardPage::kRun: return L"Run";
  }
  return {};
}

std::string_view HelpPage(WizardPage page, bool quick_labels_open) {
  switch (page) {
    case WizardPage::kBates: return quick_labels_open ? "quicklabels.html" : "bates.html";
    case WizardPage::kDocuments: return "list.html";
    case WizardPage::kRename: return "rename.html";
    case WizardPage::kRun: return "run.html";
  }
  return {};
}

}  // namespace deskmill
