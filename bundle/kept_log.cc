/*
 * Answers questions about the gathered log by scanning its whole text on each call; no list of
 * lines is kept. Blanks at the ends are trimmed before text is compared or returned.
 */
#include "bundle/kept_log.h"

#include <string_view>

#include "base/text.h"

namespace bundle {

bool KeptLog::Holds(const std::string& line) const {
  // The match may lie inside a longer line; blank input is refused because find would report an
  // empty string as present.
  const std::string_view want = base::TrimBlanks(line);
  return !want.empty() && text_.find(want) != std::string::npos;
}

std::string KeptLog::LastLine() const {
  // The text without its blank end ends with the last line that is not blank.
  const std::string_view trimmed = base::TrimBlanks(text_);
  const size_t nl = trimmed.rfind('\n');
  return std::string(nl == std::string_view::npos ? trimmed : base::TrimBlanks(trimmed.substr(nl + 1)));
}

std::string KeptLog::Reason() const {
  std::string_view last, last_error;
  std::string_view rest = text_;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = base::TrimBlanks(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty()) continue;
    last = line;
    // A later error replaces an earlier one: "ERROR: a", "ERROR: b", "done" give "b".
    if (line.starts_with("ERROR:")) last_error = base::TrimBlanks(line.substr(6));
  }
  return std::string(last_error.empty() ? last : last_error);
}

}  // namespace bundle
