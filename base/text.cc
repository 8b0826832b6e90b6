/*
 * Takes numbers out of text in two steps, so that a long number can be checked and trimmed as a
 * view on the caller's text before it is turned into a 64-bit value.
 */
#include "base/text.h"

#include <algorithm>

namespace base {

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<WholeNumberText> ReadWholeNumberText(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  WholeNumberText n;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    n.sign = t.front();
    t.remove_prefix(1);
  }
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // With nothing but zeros the last one is kept: "-000" gives the sign '-' and the digits "0".
  const size_t first = t.find_first_not_of('0');
  n.digits = first == std::string_view::npos ? t.substr(t.size() - 1) : t.substr(first);
  return n;
}

std::optional<uint64_t> DigitsValue(std::string_view digits, uint64_t max) {
  uint64_t value = 0;
  for (const char c : digits) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication: with max 255 and value 25, a 5 passes (250 / 10 = 25) and
    // a 6 does not (249 / 10 = 24).
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace base
