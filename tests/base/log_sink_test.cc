/*
 * Checks the exact text base::ReportFailure appends to a log that already holds a line.
 */
#include "base/log_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/string_log.h"

namespace {

// A failure reaches a log in one of two shapes, and its detail lines follow it.
TEST(ReportFailure, WritesTheLogShapeOfEachFailure) {
  struct Case {
    base::Failure failure;
    std::string logged;
  };
  // Missing dependencies get their own prefix and no line end; the other codes get "ERROR: " and
  // one. Details are added unchanged.
  const Case cases[] = {
      {{base::Code::kNotABundle, "Can't read or not a Unity web file."},
       "before\n\nERROR: Can't read or not a Unity web file.\n"},
      {{base::Code::kMissingDependencies, "a_tex, b_tex"},
       "before\n\nDependenciesNotFound: a_tex, b_tex"},
      {{base::Code::kNothingToMerge, "No needed or unable to analyze.", "Why.\nWhat now.\n"},
       "before\n\nERROR: No needed or unable to analyze.\nWhy.\nWhat now.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The earlier line shows that old text stays and a blank line follows it.
    testsupport::StringLog log("before\n");
    base::ReportFailure(log, c.failure);
    EXPECT_EQ(log.text, c.logged);
  }
}

}  // namespace
