// A log sink for tests that keeps what was written to it.
#pragma once

#include <string>
#include <utility>

#include "base/log_sink.h"

namespace testsupport {

// Keeps every text appended, in `text`. It may start with a text of the test's own
// (to see that a step clears its log first). With `knows_line_start`, AppendLine
// starts a new line only where the log does not already end with one, as the tabs'
// logs do; without, every AppendLine begins with a line break.
class StringLog : public base::LogSink {
 public:
  explicit StringLog(std::string start = "", bool knows_line_start = false)
      : text(std::move(start)), knows_line_start_(knows_line_start) {}
  void AppendText(const std::string& t) override { text += t; }
  void Clear() override { text.clear(); }
  std::string text;

 protected:
  bool AtLineStart() const override {
    return knows_line_start_ && (text.empty() || text.back() == '\n');
  }

 private:
  bool knows_line_start_;
};

// A StringLog that starts with a text of its own, to see that a step clears its log
// before it writes.
class LeftOverLog : public StringLog {
 public:
  LeftOverLog() : StringLog("left over from before\n") {}
};

}  // namespace testsupport
