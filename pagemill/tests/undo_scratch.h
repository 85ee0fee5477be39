#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/scratch.h"

namespace pagemill::server {

// The user that tests run as when they must not be root: root may write any file.
inline constexpr int kNobody = 65534;

// The test that undoes, as nobody, the document named by kReadOnlyDocument and expects
// Permission; it skips itself in an ordinary run.
inline constexpr const char* kReadOnlyUndoTest = "UndoAsNobody.ReadOnlyFileAnswersPermission";
inline constexpr const char* kReadOnlyDocument = "PAGEMILL_TEST_READ_ONLY_DOCUMENT";

// Makes the file read-only and nobody's, in a folder that nobody may write.
inline bool hand_to_nobody_read_only(const std::filesystem::path& file) {
  return ::chown(file.parent_path().c_str(), kNobody, kNobody) == 0 && ::chown(file.c_str(), kNobody, kNobody) == 0 &&
         ::chmod(file.c_str(), 0444) == 0;
}

// Runs one test of this program again as the user nobody, through setpriv, with the
// environment variable `variable` set to `value`; the exit code of that run (0: passed).
inline int run_test_as_nobody(const std::string& test_name, const std::string& variable, const std::string& value) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=" + test_name;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(variable.c_str(), value.c_str(), 1);
    std::vector<const char*> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     exe.c_str(), filter.c_str(), nullptr};
    ::execvp("setpriv", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pagemill::server
