/*
 * Tests PrepareLabelDocument, which prepares a new Cos document to become a label sheet and
 * returns the font object its labels will use. With rename templates it adds an empty indirect
 * page-label number array and stores the file name, a page-label backup and the font in the
 * private dictionary; a plain job adds only the font; a point size of 0 yields a null object and
 * no fonts entry.
 */
#include "deskmill/src/core/labels/label_document.h"

#include <gtest/gtest.h>

#include "deskmill/src/core/labels/private_dict.h"
#include "deskmill/tests/plain_stamp_settings.h"
#include "support/src/private_pdf_data.h"

namespace deskmill {
namespace {

namespace private_data = support::private_pdf_data;
using testing::PlainStampSettings;

// The sheet's own objects are made for the sheet alone: the job, which the run copies as
// its snapshot and the fit check copies for its trial, holds none of them.
TEST(LabelDocument, RenamingJobsGiveTheSheetItsNameItsPageLabelsAndTheirBackup) {
  StampJob::Settings settings = PlainStampSettings("[bates-number:001]");
  settings.page_rename_template = "P-001";
  settings.document_rename_template = "[file-name]";
  const StampJob job(settings);
  const Cos::RefCPtr<Cos::Doc> document = Cos::Doc::New();
  // The name given here is what the private dictionary stores as the file name.
  const Cos::RefCPtr<Cos::Obj> font = PrepareLabelDocument(job, *document, "labels.pdf");

  const Cos::RefCPtr<Cos::Obj> catalog = document->GetRoot();
  const Cos::RefCPtr<Cos::Obj> numbers = catalog->Get("PageLabels")->Get("Nums");
  EXPECT_TRUE(numbers->IsIndirect());
  // Indirect and empty: the sheet starts with no page labels of its own.
  EXPECT_EQ(numbers->Deref()->Size(), 0u);
  const Cos::RefCPtr<Cos::Obj> private_dict = GetPrivateDict(catalog);
  EXPECT_EQ(private_dict->Get(private_data::kFileNameKey)->GetString(), "labels.pdf");
  EXPECT_TRUE(private_dict->Get(private_data::kPageLabelsKey)->IsIndirect());
  const Cos::RefCPtr<Cos::Obj> fonts = private_dict->Get(private_data::kFontsKey);
  ASSERT_EQ(fonts->Size(), 1u);
  EXPECT_EQ(fonts->Get(0u)->Deref()->Get("BaseFont")->GetName(), "Helvetica");
  // The font is returned as a reference, hence Deref; LastChar 255 is its highest character code.
  EXPECT_EQ(font->Deref()->Get("LastChar")->GetInteger(), 255);
  // Each test closes every document it made.
  document->Close();
}

TEST(LabelDocument, APlainJobAddsTheFontAloneAndASizeOfNoneNoFont) {
  const Cos::RefCPtr<Cos::Doc> document = Cos::Doc::New();
  const Cos::RefCPtr<Cos::Obj> font = PrepareLabelDocument(StampJob(PlainStampSettings("x")), *document, "a.pdf");
  const Cos::RefCPtr<Cos::Obj> catalog = document->GetRoot();
  EXPECT_FALSE(catalog->Has("PageLabels"));
  EXPECT_FALSE(GetPrivateDict(catalog)->Has(private_data::kFileNameKey));
  EXPECT_TRUE(font->IsIndirect());

  StampJob::Settings unsized = PlainStampSettings("x");
  unsized.font_size_in_points = 0;
  const Cos::RefCPtr<Cos::Doc> unsized_document = Cos::Doc::New();
  // A size of 0 gets a null object in place of a font.
  EXPECT_TRUE(PrepareLabelDocument(StampJob(unsized), *unsized_document, "b.pdf")->IsNull());
  EXPECT_FALSE(GetPrivateDict(unsized_document->GetRoot())->Has(private_data::kFontsKey));
  document->Close();
  unsized_document->Close();
}

}  // namespace
}  // namespace deskmill
