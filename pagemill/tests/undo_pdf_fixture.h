#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/save_pdf.h"
#include "pagemill/src/undo/undo.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/stamp_requests.h"
#include "protocol/src/os_string.h"
#include "test_support/stamp_tools.h"

// Stamping, saving and undoing real files, as the desktop application's runs do.
namespace pagemill::server::testing {

inline numbrell::StampSpec dodge_spec(const std::string& text, int location = numbrell::BottomCenter) {
  numbrell::StampSpec spec = stamp_spec(text, location);
  spec.set_dodge(true);
  return spec;
}

// Stamps the document and saves it through "/nbl/save"; `target` empty saves in place.
inline void stamp_and_save(const std::filesystem::path& path, const RequestSpec& spec,
                           const std::filesystem::path& target = {}) {
  auto stamped = stamp(path, spec);
  ASSERT_TRUE(stamped.ok()) << protocol_error(stamped).DebugString();
  auto saved = stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), target);
  ASSERT_TRUE(saved.ok()) << protocol_error(saved).DebugString();
}

inline common::HandlerResult<numbrell::UndoResponse> undo(const std::filesystem::path& path) {
  numbrell::UndoRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(path);
  return undo::handle_undo(request, [](const std::filesystem::path&) -> common::HandlerResult<numbrell::UndoResponse> {
    using pagemillcore::answers::Refusal;
    return Refusal(Refusal::Kind::Internal);
  });
}

// A crafted file written into a scratch folder twice: the original, kept to compare
// with, and the document that is stamped.
struct CraftedFile {
  explicit CraftedFile(std::string file_bytes) : bytes(std::move(file_bytes)) {
    write_file(original, bytes);
    write_file(document, bytes);
  }
  const ScratchFolder folder;
  const std::filesystem::path original = folder / "original.pdf";
  const std::filesystem::path document = folder / "document.pdf";
  const std::string bytes;
};

// A stamp for each of the first `pages` pages, with the text `text` gives it.
inline RequestSpec stamps_for_pages(int pages, std::string (*text)(int page)) {
  RequestSpec spec;
  for (int page = 1; page <= pages; ++page) spec.stamps.push_back(stamp_spec(text(page)));
  return spec;
}

inline std::string marker_text() { return std::string(common::UndoMarker::kText); }

// The bytes that follow the last undo marker of the file.
inline std::string after_last_marker(const std::string& bytes) {
  const auto at = bytes.rfind(marker_text());
  return at == std::string::npos ? std::string() : bytes.substr(at + common::UndoMarker::kSize);
}

// Letter pages whose content fills most of the page, with a line of text of their own,
// so that a render shows any shrink that was not taken back.
inline std::string build_drawn_pdf(int page_count, const std::string& catalog_extra = "") {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  std::string kids;
  for (int i = 1; i <= page_count; ++i) {
    const int content = pdf.add_stream(
        "", fmt::format("0.6 g 40 40 532 712 re f 0 G 4 w 40 40 m 572 752 l S 0 g BT /F1 30 Tf 80 600 Td "
                        "(Own text {}) Tj ET",
                        i));
    kids += fmt::format("{} 0 R ", pdf.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 612 792] "
                                                       "/Contents {} 0 R /Resources << /Font << /F1 {} 0 R >> >> >>",
                                                       pages, content, font)));
  }
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, page_count));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R {} >>", pages, catalog_extra));
  return pdf.build(catalog);
}

// The pages of a PDF rendered in grey by pdftoppm at a low resolution.
struct GreyPage {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// A binary grey map as the renderers write it.
inline GreyPage read_grey_page(const std::filesystem::path& file) {
  std::istringstream in(read_file(file));
  std::string magic;
  int max = 0;
  GreyPage grey;
  in >> magic >> grey.width >> grey.height >> max;
  in.get();
  grey.pixels.assign(std::istreambuf_iterator<char>(in), {});
  return grey;
}

inline std::vector<GreyPage> render_pages(const std::filesystem::path& pdf, const std::filesystem::path& folder,
                                          double dpi = 36) {
  const auto prefix = folder / ("render-" + pdf.stem().string());
  EXPECT_EQ(run_command(fmt::format("pdftoppm -r {} -gray {} {}", dpi, quoted(pdf), quoted(prefix))).exit_code, 0);
  std::vector<GreyPage> pages;
  for (int page = 1;; ++page) {
    const auto file = prefix.string() + "-" + std::to_string(page) + ".pgm";
    if (!std::filesystem::exists(file)) break;
    pages.push_back(read_grey_page(file));
  }
  return pages;
}

// The share of pixels whose grey values differ by more than a small step.
inline double differing_share(const GreyPage& a, const GreyPage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (std::abs(static_cast<int>(static_cast<unsigned char>(a.pixels[i])) -
                 static_cast<int>(static_cast<unsigned char>(b.pixels[i]))) > 16) {
      ++differing;
    }
  }
  return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

}  // namespace pagemill::server::testing
