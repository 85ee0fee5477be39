/*
 * One process-wide logger writes each record as a single time-stamped line to standard output,
 * filtered by a level read from PAGEMILL_LOG. While a LogCapture exists, records go unformatted to
 * its sink instead. One mutex orders both writes and swaps of the sink. Each LogCapture restores
 * the sink it replaced, so captures nest when destroyed in reverse order.
 */
#include "support/src/log.h"

#include <fmt/format.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

namespace support {
namespace {

constexpr const char* kLevelVariable = "PAGEMILL_LOG";

// The one process-wide logger: its level and, in tests, a capture sink.
struct Logger {
  // The level is read when the logger is first used; init_logging reads it again, which is needed
  // after the variable is set later.
  std::atomic<LogLevel> max_level{parse_log_level(std::getenv(kLevelVariable))};
  std::mutex mutex;
  std::function<void(const LogRecord&)> capture;
  // Colour is decided once, and only when standard output is a terminal.
  bool colour = isatty(STDOUT_FILENO) != 0;
};

Logger& logger() {
  // A function-local static, built on first use by whichever function reaches it first.
  static Logger instance;
  return instance;
}

// How a record shows its level: the name, padded to one width, and the colour a
// terminal gives it (none for trace).
struct LevelStyle {
  std::string_view name;
  std::string_view colour;
};

LevelStyle level_style(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return {"ERROR", "\x1b[31m"};
    case LogLevel::Warn:
      // "WARN " and "INFO " are padded to five characters, so the target column lines up across
      // levels.
      return {"WARN ", "\x1b[33m"};
    case LogLevel::Info:
      return {"INFO ", "\x1b[36m"};
    case LogLevel::Debug:
      return {"DEBUG", "\x1b[35m"};
    case LogLevel::Trace:
      break;
  }
  return {"TRACE", ""};
}

// A record is one line, whatever its text holds (a PDF dictionary's own line breaks, the
// layers of an error chain): a line without its time stamp would read as no record.
std::string on_one_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

LogLevel parse_log_level(const char* value) {
  // An unset variable, like any unknown value below, means Trace, so every record passes.
  if (value == nullptr) return LogLevel::Trace;
  std::string lowered(value);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "error") return LogLevel::Error;
  if (lowered == "warn") return LogLevel::Warn;
  if (lowered == "info") return LogLevel::Info;
  if (lowered == "debug") return LogLevel::Debug;
  return LogLevel::Trace;
}

void init_logging() { logger().max_level = parse_log_level(std::getenv(kLevelVariable)); }

// A relaxed load is enough, because only the level value itself is read and nothing else is
// ordered by it.
LogLevel max_log_level() { return logger().max_level.load(std::memory_order_relaxed); }

std::string format_log_line(LogLevel level, std::string_view target, std::string_view text,
                            bool colour) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const LevelStyle style = level_style(level);
  const std::string_view name = style.name;
  const std::string_view on = colour ? style.colour : "";
  const std::string_view off = on.empty() ? "" : "\x1b[0m";
  // Milliseconds come from microseconds, zero-padded to three digits: 45000 µs gives ",045". The
  // reset sequence follows only when a colour was written.
  return fmt::format("{},{:03} {}{}{} [{}] {}", stamp, now.tv_usec / 1000, on, name, off, target,
                     on_one_line(text));
}

void write_log(LogLevel level, std::string_view target, std::string_view text) {
  Logger& log = logger();
  // Filtered records return before the lock is taken.
  if (!log_enabled(level)) return;
  std::lock_guard lock(log.mutex);
  // The sink is read under the lock, since a LogCapture may be swapping it on another thread.
  if (log.capture) {
    log.capture(LogRecord{level, std::string(target), std::string(text)});
    return;
  }
  std::string line = format_log_line(level, target, text, log.colour);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Each record is flushed at once, so its line is not held in the stdout buffer.
  std::fflush(stdout);
}

void write_formatted_log(LogLevel level, std::string_view target, fmt::string_view format, fmt::format_args args) {
  write_log(level, target, fmt::vformat(format, args));
}

LogCapture::LogCapture(std::function<void(const LogRecord&)> sink) {
  std::lock_guard lock(logger().mutex);
  previous_ = std::exchange(logger().capture, std::move(sink));
}

LogCapture::LogCapture()
    : LogCapture([this](const LogRecord& record) { records_.push_back(record); }) {}

LogCapture::~LogCapture() {
  std::lock_guard lock(logger().mutex);
  // Putting back the replaced sink is what lets captures nest.
  logger().capture = std::move(previous_);
}

// Matches the exact level, not that level and above.
std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> found;
  for (const LogRecord& record : records_)
    if (record.level == level) found.push_back(record.text);
  return found;
}

}  // namespace support
