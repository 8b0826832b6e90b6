// The log of one job, kept to tell why a step gave up. Not shared between threads:
// each job keeps its own.
#pragma once

#include <string>

#include "base/log_sink.h"

namespace bundle {

class KeptLog final : public base::LogSink {
 public:
  void AppendText(const std::string& text) override { text_ += text; }
  void Clear() override { text_.clear(); }
  const std::string& text() const { return text_; }

  // Whether the log holds `line` (a log text of a step, line breaks aside).
  bool Holds(const std::string& line) const;
  // Why the step gave up: the last line of the log that reports an error, without
  // its "ERROR: " mark; the last line of the log when none does.
  std::string Reason() const;
  // The last line of the log that is not blank, without the blanks around it.
  std::string LastLine() const;

 protected:
  bool AtLineStart() const override { return text_.empty() || text_.back() == '\n'; }

 private:
  std::string text_;
};

}  // namespace bundle
