#include "support/src/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace support {
namespace {

TEST(Log, LineHasTimeLevelTargetAndText) {
  const std::regex shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (ERROR|WARN |INFO |DEBUG|TRACE) \[[a-z_:]+\] )");
  for (const LogLevel level : {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug, LogLevel::Trace}) {
    const std::string line = format_log_line(level, "pdfkiln::cos::xreftable", "text", false);
    EXPECT_TRUE(std::regex_search(line, shape)) << line;
    EXPECT_TRUE(line.ends_with("] text")) << line;
  }
  EXPECT_NE(format_log_line(LogLevel::Warn, "t", "x", false).find(" WARN  [t] x"), std::string::npos);
}

TEST(Log, LevelVariableIsCaseInsensitiveAndDefaultsToTrace) {
  EXPECT_EQ(parse_log_level("WARN"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("Warn"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("error"), LogLevel::Error);
  EXPECT_EQ(parse_log_level("off"), LogLevel::Trace);
  EXPECT_EQ(parse_log_level(""), LogLevel::Trace);
  EXPECT_EQ(parse_log_level(nullptr), LogLevel::Trace);
}

TEST(Log, WarnLevelHidesTraceRecords) {
  setenv("PAGEMILL_LOG", "Warn", 1);
  init_logging();
  {
    LogCapture capture;
    log_trace("pagemill::server", "hidden");
    log_warn("pagemill::server", "shown {}", 1);
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].text, "shown 1");
  }
  setenv("PAGEMILL_LOG", "off", 1);
  init_logging();
  {
    LogCapture capture;
    log_trace("pagemill::server", "shown");
    EXPECT_EQ(capture.texts(LogLevel::Trace).size(), 1u);
  }
  unsetenv("PAGEMILL_LOG");
  init_logging();
}

}  // namespace
}  // namespace support
