/*
 * Formats stamp dates and stamp font resource names, and reads whether a stamp's private record
 * says that it wrote page labels.
 */
#include "pagemill/src/common/records.h"

#include <fmt/format.h>

#include <cstdlib>

namespace pagemill::common {

std::string stamp_date_text(const std::tm& local_time) {
  // strftime's %z has no colon form; the offset is written as hh'mm directly, which is
  // what the ":" to "'" replacement of "%:z" would give.
  const long offset = local_time.tm_gmtoff;
  // The sign comes from the offset, and the hours and minutes from its magnitude; seconds beyond
  // whole minutes are dropped. Example: tm_gmtoff 19800 gives 19800/3600 = 5 and 1800/60 = 30, so
  // "+05'30", and -19800 gives "-05'30".
  const long magnitude = std::labs(offset);
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{}{:02}'{:02}", local_time.tm_year + 1900,
                     local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour,
                     local_time.tm_min, local_time.tm_sec, offset < 0 ? '-' : '+',
                     magnitude / 3600, magnitude % 3600 / 60);
}

std::string stamp_date_text_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  return stamp_date_text(local_time);
}

std::string pdf_date(std::string_view date_text) { return fmt::format("D:{}'", date_text); }

std::string stamp_font_resource_name(std::string_view random_characters) {
  return std::string(kFontResourcePrefix) + std::string(random_characters);
}

bool stamp_wrote_page_labels(pdfkiln::cos::Resolver& resolver, const pdfkiln::cos::Dictionary& record) {
  if (record.contains(kPageLabelsKey)) return true;
  const pdfkiln::cos::Object* flag = record.get(kPageLabelsWrittenKey);
  if (flag == nullptr) return false;
  // The flag may be an indirect object, so it is resolved first; a failed resolution or any value
  // but true counts as no.
  const auto written = resolver.resolve(*flag);
  return written.ok() && written.value().as_bool() == true;
}

}  // namespace pagemill::common
