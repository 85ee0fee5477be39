/*
 * Checks the log line layout and that a record's line breaks are escaped, so each record stays on
 * one line. Also checks the parsing of the level variable and that the level read by init_logging
 * filters the records a LogCapture sees.
 */
#include "support/src/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace support {
namespace {

TEST(Log, LineHasTimeLevelTargetAndText) {
  // Level names are padded to five characters, so WARN and INFO carry a second space before the
  // target.
  const std::regex shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (ERROR|WARN |INFO |DEBUG|TRACE) \[[a-z_:]+\] )");
  for (const LogLevel level : {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug, LogLevel::Trace}) {
    const std::string line = format_log_line(level, "pdfkiln::cos::xreftable", "text", false);
    EXPECT_TRUE(std::regex_search(line, shape)) << line;
    EXPECT_TRUE(line.ends_with("] text")) << line;
  }
  EXPECT_NE(format_log_line(LogLevel::Warn, "t", "x", false).find(" WARN  [t] x"), std::string::npos);
}

// A reader of the log takes each line for one record with its time stamp.
struct OneLineCase {
  std::string_view text;
  std::string_view shown;
};

class LogRecordLine : public ::testing::TestWithParam<OneLineCase> {};

TEST_P(LogRecordLine, IsOneLineWhateverTheTextHolds) {
  const std::string line = format_log_line(LogLevel::Trace, "t", GetParam().text, false);
  // Neither CR nor LF may survive; a tab is left as it is, as the third case shows.
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("] " + std::string(GetParam().shown))) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogRecordLine,
    ::testing::Values(OneLineCase{"page node <<\n/Type /Page\r\n>>", "page node <<\\n/Type /Page\\r\\n>>"},
                      OneLineCase{"save_changes()\r\nNo such file\r\n", "save_changes()\\r\\nNo such file\\r\\n"},
                      OneLineCase{"no break\tat all", "no break\tat all"}));

TEST(Log, LevelVariableIsCaseInsensitiveAndDefaultsToTrace) {
  EXPECT_EQ(parse_log_level("WARN"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("Warn"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("error"), LogLevel::Error);
  // A value that names no level, here off, gives trace rather than silencing the log.
  EXPECT_EQ(parse_log_level("off"), LogLevel::Trace);
  EXPECT_EQ(parse_log_level(""), LogLevel::Trace);
  EXPECT_EQ(parse_log_level(nullptr), LogLevel::Trace);
}

TEST(Log, WarnLevelHidesTraceRecords) {
  // init_logging must run after setenv, since the level is read only when it is called.
  setenv("PAGEMILL_LOG", "Warn", 1);
  init_logging();
  {
    LogCapture capture;
    log_trace("pagemill::server", "hidden");
    log_warn("pagemill::server", "shown {}", 1);
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].text, "shown 1");
  }
  // off is no level name, so the level becomes trace and the trace record is kept.
  setenv("PAGEMILL_LOG", "off", 1);
  init_logging();
  {
    LogCapture capture;
    log_trace("pagemill::server", "shown");
    EXPECT_EQ(capture.texts(LogLevel::Trace).size(), 1u);
  }
  // Leaves the variable unset and re-read, so later tests do not inherit off.
  unsetenv("PAGEMILL_LOG");
  init_logging();
}

}  // namespace
}  // namespace support
