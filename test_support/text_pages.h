#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdfkiln/src/cos/deflate.h"
#include "test_support/page_fixture.h"

// Pages of text as a common report library writes them, for the benchmarks of page
// content: 4-8 KB of decoded content each, compressed, one font shared by all.
namespace pdfkiln::test {

// ASCII85 as writers encode it: groups of five characters, "z" for four zero bytes,
// a short last group, "~>" at the end, lines of 76 characters.
inline std::string ascii85(std::span<const std::uint8_t> data) {
  std::string out;
  std::size_t line = 0;
  const auto put = [&](char c) {
    out += c;
    if (++line == 76) {
      out += '\n';
      line = 0;
    }
  };
  for (std::size_t at = 0; at < data.size(); at += 4) {
    const std::size_t count = std::min<std::size_t>(4, data.size() - at);
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (i < count ? data[at + i] : 0);
    if (count == 4 && word == 0) {
      put('z');
      continue;
    }
    char digits[5];
    for (int i = 4; i >= 0; --i) {
      digits[i] = static_cast<char>('!' + word % 85);
      word /= 85;
    }
    for (std::size_t i = 0; i <= count; ++i) put(digits[i]);
  }
  return out + "~>";
}

// Words of 1 to 11 letters drawn by English letter frequencies, and a few with escaped
// parentheses: text that compresses about as well as that of real pages.
inline std::vector<std::string> text_vocabulary(std::mt19937& random) {
  const std::string letters = "etaoinshrdlucmfwypvbgkqjxz";
  std::discrete_distribution<int> letter({12, 9, 8, 8, 7, 7, 6, 6, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1});
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) {
    std::string word;
    for (int length = 1 + static_cast<int>(random() % 11); length > 0; --length) word += letters[letter(random)];
    words.push_back(word);
  }
  for (const char* special : {"\\(see\\)", "$1,250.00", "12.5%", "\\\\"}) words.emplace_back(special);
  return words;
}

// A header rule, a heading, then 34 to 57 lines, each in its own text object under a
// saved state: 4-7.3 KB.
inline std::string text_page_content(std::mt19937& random, const std::vector<std::string>& words) {
  std::string content = "q 0.2 w 72 740 m 540 740 l S Q\n";
  content += fmt::format("BT /F1 14 Tf 72 750 Td (Page header {}) Tj ET\n", random() % 100000);
  double y = 720;
  for (int line = 34 + static_cast<int>(random() % 24); line > 0; --line) {
    std::string text;
    for (int word = 6 + static_cast<int>(random() % 7); word > 0; --word) {
      if (!text.empty()) text += ' ';
      text += words[random() % words.size()];
    }
    content += fmt::format("q 1 0 0 1 72 {:.2f} cm BT /F1 10 Tf 12 TL 0 0 Td ({}) Tj ET Q\n", y, text);
    y -= 9.5;
  }
  return content;
}

// Letter pages of text sharing one font: Flate, every other page ASCII85 over Flate,
// every tenth page showing the content stream of the page before it. Objects 1 and 2
// are the catalog and the page tree.
inline std::string text_pages_pdf(int pages) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(pages));
  const std::vector<std::string> words = text_vocabulary(random);
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >>"};
  std::string kids;
  std::size_t contents = 0;
  for (int page = 0; page < pages; ++page) {
    if (contents == 0 || page % 10 != 9) {
      const std::string text = text_page_content(random, words);
      const auto compressed =
          cos::zlib_compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())).value();
      std::string data(compressed.begin(), compressed.end());
      std::string filters = "/FlateDecode";
      if (page % 2 == 1) {
        data = ascii85(compressed);
        filters = "[/ASCII85Decode /FlateDecode]";
      }
      bodies.push_back(fmt::format("<< /Length {} /Filter {} >>\nstream\n{}\nendstream", data.size(), filters, data));
      contents = bodies.size();
    }
    bodies.push_back(fmt::format(
        "<< /Type /Page /Parent 2 0 R /Contents {} 0 R /MediaBox [0 0 612 792] /Resources 4 0 R >>", contents));
    kids += fmt::format("{} 0 R ", bodies.size());
  }
  bodies[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages);
  return classic_pdf_file("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", bodies, "/Root 1 0 R");
}

}  // namespace pdfkiln::test
