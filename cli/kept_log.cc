/*
 * Searches a job's log text for a given line and picks from it the one line that best tells why
 * the job ended.
 */
#include "cli/kept_log.h"

#include <string_view>

namespace cli {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == '\n' || s.front() == '\r' || s.front() == ' ')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

bool KeptLog::Holds(const std::string& line) const {
  // A blank line is never held: without the empty check, find would match it anywhere.
  const std::string_view want = Trimmed(line);
  return !want.empty() && text_.find(want) != std::string::npos;
}

std::string KeptLog::Reason() const {
  std::string_view last, last_error;
  std::string_view rest = text_;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty()) continue;
    last = line;
    if (line.starts_with("ERROR:")) last_error = Trimmed(line.substr(6));
  }
  // The last ERROR text wins over later plain lines: "ERROR: a" then "b" gives "a".
  return std::string(last_error.empty() ? last : last_error);
}

}  // namespace cli
