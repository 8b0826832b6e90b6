// Where a step's progress messages go: a tab's log control, a job's kept log, or
// nowhere. Texts are appended unchanged; nothing is added.
//
// Thread safety: a sink is not shared between threads; each job, tab or call writes
// to its own.
#pragma once

#include <string>

#include "base/failure.h"

namespace base {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void AppendText(const std::string& text) = 0;
  virtual void Clear() = 0;

  // Writes `text` as a line of its own: on a new line unless the log is empty or its
  // last line is ended, and without a line break at its end, so that one line is one
  // entry and no blank line comes between two.
  void AppendLine(const std::string& text) { AppendText(AtLineStart() ? text : "\n" + text); }

 protected:
  // Whether the next text starts a line: the log is empty or ends with a line break.
  // A log that does not know starts each line anew.
  virtual bool AtLineStart() const { return false; }
};

// The log sink that discards everything.
class UselessReflector final : public LogSink {
 public:
  void AppendText(const std::string&) override {}
  void Clear() override {}
};

// Writes why a step gave up to `log`, as the tabs show it: "\nDependenciesNotFound: "
// and the message for missing texture bundles, else "\nERROR: ", the message and a
// line break; then the failure's detail lines. The one place a failure becomes log
// text.
inline void ReportFailure(LogSink& log, const Failure& failure) {
  if (failure.code == Code::kMissingDependencies) {
    log.AppendText("\nDependenciesNotFound: " + failure.message);
  } else {
    log.AppendText("\nERROR: " + failure.message + "\n");
  }
  if (!failure.detail.empty()) log.AppendText(failure.detail);
}

}  // namespace base
