// Exact decimal numbers for layout arithmetic.
//
// A Decimal is sign * coefficient * 10^exponent with an integer coefficient of any
// size. Reading a number's text keeps every digit. Sums, differences and products
// are computed exactly and then rounded to 28 significant digits, ties to even;
// negation is exact. Comparisons are exact and by value (1.50 == 1.5, -0 == 0).
// Results, including their exponent and the sign of zero, and ToString() agree
// with Python's decimal module in its default context (28 digits, ROUND_HALF_EVEN).
// Nothing passes through binary floating point.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Decimal {
 public:
  static constexpr int kPrecision = 28;

  Decimal() = default;  // 0
  // A whole number, exactly.
  Decimal(int64_t whole);  // NOLINT: implicit on purpose, whole numbers mix in freely

  // Reads "[+|-]digits[.digits][(e|E)[+|-]digits]" (".5" and "5." included),
  // surrounding white space ignored. Throws base::DataError otherwise.
  static Decimal Parse(std::string_view text);
  // As Parse, but nothing instead of an error.
  static std::optional<Decimal> TryParse(std::string_view text);

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const;

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // The nearest integer, ties to even (2.5 -> 2, -0.5 -> 0). Throws
  // base::DataError when it does not fit in 64 bits.
  int64_t RoundHalfEven() const;
  // The integer part, toward zero (99.9 -> 99, -0.9 -> 0): a decimal used as an
  // image width or height. Throws when it does not fit in 64 bits.
  int64_t Truncate() const;

  // The same text as Python's str() of the same decimal ("1.50", "-0", "1E+3").
  std::string ToString() const;

  bool negative() const { return negative_; }
  const boost::multiprecision::cpp_int& coefficient() const { return coefficient_; }
  int64_t exponent() const { return exponent_; }

 private:
  Decimal(bool negative, boost::multiprecision::cpp_int coefficient, int64_t exponent);
  // Rounds to kPrecision digits, ties to even.
  static Decimal Rounded(bool negative, boost::multiprecision::cpp_int coefficient,
                         int64_t exponent);
  static Decimal Add(const Decimal& a, const Decimal& b, bool negate_b);

  bool negative_ = false;
  boost::multiprecision::cpp_int coefficient_ = 0;  // never negative
  int64_t exponent_ = 0;
};

std::ostream& operator<<(std::ostream& os, const Decimal& d);

}  // namespace base
