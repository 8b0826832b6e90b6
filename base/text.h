// Reading numbers from text: the one trim and the one whole-number reader that the
// dump lookups, the exact decimals and the face names share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The text without the blanks around it: spaces, tabs, line ends, form and line feeds.
std::string_view TrimBlanks(std::string_view text);

// The text with the ASCII letters A-Z in lower case; other bytes as they stand.
std::string AsciiLower(std::string_view text);

// A whole number as written: blanks around it, an optional sign, then decimal digits,
// as many as there are.
struct WholeNumberText {
  char sign = 0;            // '+', '-', or 0 when there is none
  std::string_view digits;  // without leading zeros; "0" for zero
  bool negative() const { return sign == '-' && digits != "0"; }
};
// Nothing when the text is not such a number.
std::optional<WholeNumberText> ReadWholeNumberText(std::string_view text);

// The value of a digit string (as WholeNumberText gives it) when it is at most `max`.
std::optional<uint64_t> DigitsValue(std::string_view digits, uint64_t max);

}  // namespace base
