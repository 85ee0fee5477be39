#pragma once

// The declarations of fmt's formatting only: the formatting itself is done out of line,
// by write_formatted_log and fmt's compiled part, so that every file that logs is spared
// fmt's whole format header.
#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Ordered from the most to the least severe, so "enabled" is a comparison.
enum class LogLevel { Error = 1, Warn, Info, Debug, Trace };

struct LogRecord {
  LogLevel level;
  std::string target;  // module path of the code that logs, e.g. pdfkiln::cos::xreftable
  std::string text;
};

// The process has one logger; its maximum level is read from PAGEMILL_LOG once.
LogLevel max_log_level();
inline bool log_enabled(LogLevel level) { return level <= max_log_level(); }

// Parses the level variable as the program does: a case-insensitive level name, else trace.
LogLevel parse_log_level(const char* value);
// Re-reads PAGEMILL_LOG; called by main and by tests that change the variable.
void init_logging();

void write_log(LogLevel level, std::string_view target, std::string_view text);
// Formats the record's text and writes it.
void write_formatted_log(LogLevel level, std::string_view target, fmt::string_view format, fmt::format_args args);

// "2024-03-05 14:07:09,042 WARN  [target] text", one line whatever the text holds: its
// line breaks are written as \n and \r.
std::string format_log_line(LogLevel level, std::string_view target, std::string_view text,
                            bool colour);

// While alive, records go to the callback instead of standard output.
class LogCapture {
 public:
  explicit LogCapture(std::function<void(const LogRecord&)> sink);
  LogCapture();  // keeps the records for records()
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& records() const { return records_; }
  std::vector<std::string> texts(LogLevel level) const;

 private:
  std::vector<LogRecord> records_;
  std::function<void(const LogRecord&)> previous_;
};

template <class... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> format,
            Args&&... args) {
  if (log_enabled(level)) write_formatted_log(level, target, format, fmt::make_format_args(args...));
}

// log_error(target, "format", args...) and the like: one callable per level.
template <LogLevel level>
struct LevelLog {
  template <class... Args>
  void operator()(std::string_view target, fmt::format_string<Args...> format, Args&&... args) const {
    log_at(level, target, format, std::forward<Args>(args)...);
  }
};
inline constexpr LevelLog<LogLevel::Error> log_error;
inline constexpr LevelLog<LogLevel::Warn> log_warn;
inline constexpr LevelLog<LogLevel::Info> log_info;
inline constexpr LevelLog<LogLevel::Debug> log_debug;
inline constexpr LevelLog<LogLevel::Trace> log_trace;

}  // namespace support
