/*
 * Writes a new label sheet's private data and its font dictionary into the document. The file name
 * and the backup of the old page labels are each written only when not already present, so a
 * second call keeps the first values. The new font reference, by contrast, is appended to the
 * private fonts array on every call.
 */
#include "deskmill/src/core/labels/label_document.h"

#include "deskmill/src/core/labels/private_dict.h"
#include "support/src/private_pdf_data.h"

namespace deskmill {

Cos::RefCPtr<Cos::Obj> PrepareLabelDocument(const StampJob& job, Cos::Doc& document, std::string_view utf8_file_name) {
  using support::private_pdf_data::kFileNameKey;
  using support::private_pdf_data::kFontsKey;
  using support::private_pdf_data::kPageLabelsKey;
  const Cos::RefCPtr<Cos::Obj> catalog = document.GetRoot();
  const Cos::RefCPtr<Cos::Obj> private_dict = GetPrivateDict(catalog);
  if (job.renamesDocuments() && !private_dict->Get(kFileNameKey)->IsString()) {
    private_dict->Set(kFileNameKey, document.NewString(utf8_file_name));
  }
  if (job.renamesPages()) {
    const Cos::RefCPtr<Cos::Obj> labels = document.NewDict();
    // The new page-label tree starts with an empty number array and replaces whatever the catalog
    // held.
    labels->Set("Nums", document.MakeIndirect(document.NewArray()));
    Cos::RefCPtr<Cos::Obj> old_labels = catalog->Get("PageLabels");
    catalog->Set("PageLabels", labels);
    // The first backup of the document's own labels is the one undo restores.
    if (private_dict->Get(kPageLabelsKey)->IsNull()) {
      // A direct object is copied into a new indirect object before it is kept as the backup.
      if (old_labels->Kind() != Cos::ObjKind::ObjRef && !old_labels->IsIndirect()) old_labels = document.MakeIndirect(old_labels->Duplicate());
      private_dict->Set(kPageLabelsKey, old_labels);
    }
  }
  if (job.fontSize() == 0) return document.NewNull();

  const FontMetrics& metrics = job.fontMetrics();
  const Cos::RefCPtr<Cos::Obj> font = document.NewDict();
  const Cos::RefCPtr<Cos::ObjRef> font_ref = document.MakeIndirect(font);
  Cos::RefCPtr<Cos::Obj> fonts = private_dict->Get(kFontsKey);
  if (!fonts->IsArray()) {
    fonts = document.NewArray();
    private_dict->Set(kFontsKey, fonts);
  }
  fonts->Append(font_ref);
  font->Set("Type", document.NewName("Font"));
  font->Set("Subtype", document.NewName("Type1"));
  font->Set("Encoding", document.NewName("WinAnsiEncoding"));
  font->Set("BaseFont", document.NewName(metrics.PostScriptName()));
  font->Set("FirstChar", document.NewInteger(metrics.FirstCode()));
  // With codes 32 to 255 this gives FirstChar 32 and LastChar 32 + 224 - 1 = 255.
  font->Set("LastChar", document.NewInteger(metrics.FirstCode() + metrics.CodeCount() - 1));
  return font_ref;
}

}  // namespace deskmill
