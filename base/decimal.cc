/*
 * Does decimal arithmetic on big integers: text is split into sign, coefficient and exponent, and
 * the operators work on those three parts. Addition and comparison first bring both operands to
 * the smaller exponent. Sums and products are built in full and then pass through one rounding
 * step, while parsing and negation skip it, so a parsed coefficient may be longer than the
 * precision. Conversions to whole numbers share a range check that throws DataError.
 */
#include "base/decimal.h"

#include <cctype>
#include <ostream>

#include "base/data_error.h"
#include "base/text.h"

namespace base {

using boost::multiprecision::cpp_int;

namespace {

// The exponent of the text is bounded so that a hostile "1e999999999999" cannot ask
// for a coefficient of that many digits when two numbers are aligned.
constexpr int64_t kMaxExponent = 100000;

size_t Digits(const cpp_int& c) {
  if (c == 0) return 1;
  return c.str().size();
}

// Multiplies in steps of 10^18, the largest power of ten a signed 64-bit integer holds: n = 20
// takes one such step and two by ten. A negative n gives 1, so callers pass differences that
// cannot be negative.
cpp_int Pow10(int64_t n) {
  cpp_int r = 1;
  static const cpp_int kTen18 = cpp_int(1000000000000000000LL);
  while (n >= 18) {
    r *= kTen18;
    n -= 18;
  }
  while (n-- > 0) r *= 10;
  return r;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The value is widened to cpp_int before it is negated, because negating INT64_MIN as an int64_t
// would overflow.
Decimal::Decimal(int64_t whole)
    : negative_(whole < 0),
      coefficient_(whole < 0 ? -cpp_int(whole) : cpp_int(whole)),
      exponent_(0) {}

Decimal::Decimal(bool negative, cpp_int coefficient, int64_t exponent)
    : negative_(negative), coefficient_(std::move(coefficient)), exponent_(exponent) {}

std::optional<Decimal> Decimal::TryParse(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Digits from both sides of the point go into one string, and the count after the point lowers
  // the exponent: "-1.50e3" gives 150 with exponent 3 - 2 = 1, that is -1500.
  std::string digits;
  size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDigit(s[i])) digits += s[i++], ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) digits += s[i++], ++frac_digits;
  }
  // Rejects text such as "." or "-", which has no digit on either side of the point.
  if (int_digits + frac_digits == 0) return std::nullopt;
  int64_t exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) {
      // Stops accumulating once past the bound, so exp cannot overflow however many digits follow;
      // the remaining digits are still consumed.
      if (exp <= kMaxExponent) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (i == start || exp > kMaxExponent) return std::nullopt;
    if (eneg) exp = -exp;
  }
  if (i != s.size()) return std::nullopt;
  // Leading zeros go before the text reaches cpp_int, which would read "017" as octal.
  size_t nz = digits.find_first_not_of('0');
  cpp_int coefficient = nz == std::string::npos ? cpp_int(0) : cpp_int(digits.substr(nz));
  return Decimal(neg, std::move(coefficient), exp - static_cast<int64_t>(frac_digits));
}

Decimal Decimal::Parse(std::string_view text) {
  auto d = TryParse(text);
  if (!d) throw base::DataError("not a decimal number: \"" + std::string(text) + "\"");
  return *d;
}

// Splits c at the digits to drop and rounds on the remainder. Coefficients that already fit return
// unchanged, so trailing zeros survive.
Decimal Decimal::Rounded(bool negative, cpp_int c, int64_t exponent) {
  size_t n = Digits(c);
  if (n <= static_cast<size_t>(kPrecision)) return Decimal(negative, std::move(c), exponent);
  int64_t drop = static_cast<int64_t>(n) - kPrecision;
  cpp_int div = Pow10(drop);
  cpp_int q, r;
  boost::multiprecision::divide_qr(c, div, q, r);
  cpp_int twice = r * 2;
  // Comparing twice the remainder with the divisor finds the half without fractions; on an exact
  // tie only an odd quotient goes up.
  if (twice > div || (twice == div && (q & 1) != 0)) ++q;
  exponent += drop;
  // For 29 nines, one digit is dropped and q becomes 10^28, which has 29 digits. Dividing by ten
  // loses nothing, since q is then a power of ten.
  if (Digits(q) > static_cast<size_t>(kPrecision)) {  // 999..9 carried into a new digit
    q /= 10;
    ++exponent;
  }
  return Decimal(negative, std::move(q), exponent);
}

// Aligns to the smaller exponent, so no digit is lost before rounding: 1.5 + 0.25 becomes 150 + 25
// at exponent -2, or 1.75. A zero sum keeps that exponent too: 1.50 - 1.5 is 0.00.
Decimal Decimal::Add(const Decimal& a, const Decimal& b, bool negate_b) {
  bool bneg = negate_b ? !b.negative_ : b.negative_;
  int64_t exp = std::min(a.exponent_, b.exponent_);
  cpp_int ca = a.coefficient_ * Pow10(a.exponent_ - exp);
  cpp_int cb = b.coefficient_ * Pow10(b.exponent_ - exp);
  cpp_int sa = a.negative_ ? -ca : ca;
  cpp_int sb = bneg ? -cb : cb;
  cpp_int sum = sa + sb;
  if (sum == 0) {
    // An exact zero is negative only when both terms are.
    return Decimal(a.negative_ && bneg, 0, exp);
  }
  bool neg = sum < 0;
  if (neg) sum = -sum;
  return Rounded(neg, std::move(sum), exp);
}

Decimal operator+(const Decimal& a, const Decimal& b) { return Decimal::Add(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return Decimal::Add(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal::Rounded(a.negative_ != b.negative_, a.coefficient_ * b.coefficient_,
                          a.exponent_ + b.exponent_);
}

Decimal Decimal::operator-() const { return Decimal(!negative_, coefficient_, exponent_); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  // Zero counts as sign 0 whatever negative_ says, which makes -0 equal to 0.
  int sa = a.coefficient_ == 0 ? 0 : (a.negative_ ? -1 : 1);
  int sb = b.coefficient_ == 0 ? 0 : (b.negative_ ? -1 : 1);
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  int64_t exp = std::min(a.exponent_, b.exponent_);
  // Compare magnitudes by their sizes first, so that far-apart exponents do not
  // build huge numbers.
  int64_t ma = static_cast<int64_t>(Digits(a.coefficient_)) + a.exponent_;
  int64_t mb = static_cast<int64_t>(Digits(b.coefficient_)) + b.exponent_;
  std::strong_ordering mag = std::strong_ordering::equal;
  // Digit count plus exponent gives the place of the leading digit. 1.50 (3 - 2) and 1.5 (2 - 1)
  // both give 1, so they are aligned and compared as 150 and 150.
  if (ma != mb) {
    mag = ma <=> mb;
  } else {
    cpp_int ca = a.coefficient_ * Pow10(a.exponent_ - exp);
    cpp_int cb = b.coefficient_ * Pow10(b.exponent_ - exp);
    mag = ca == cb ? std::strong_ordering::equal
                   : (ca < cb ? std::strong_ordering::less : std::strong_ordering::greater);
  }
  // For two negative numbers the larger magnitude is the smaller value, so the order is reversed.
  return sa > 0 ? mag : (0 <=> mag);
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

namespace {

// The magnitude is checked before it is narrowed, so neither the cast nor the negation can
// overflow.
int64_t ToInt64(bool negative, const cpp_int& magnitude) {
  static const cpp_int kMax = cpp_int(INT64_MAX);
  if (magnitude > kMax) throw base::DataError("number too large for a whole number");
  int64_t v = static_cast<int64_t>(magnitude);
  return negative ? -v : v;
}

}  // namespace

int64_t Decimal::RoundHalfEven() const {
  if (exponent_ >= 0) {
    // A nonzero coefficient times 10^20 or more is beyond 64 bits, so this throws before building
    // the power.
    if (exponent_ > 19 && coefficient_ != 0) throw base::DataError("number too large");
    return ToInt64(negative_, coefficient_ * Pow10(exponent_));
  }
  // Here the magnitude is below 0.01 and must round to 0; returning early avoids a huge divisor
  // for very small numbers.
  if (static_cast<int64_t>(Digits(coefficient_)) + exponent_ < -1) return 0;
  cpp_int div = Pow10(-exponent_);
  cpp_int q, r;
  boost::multiprecision::divide_qr(coefficient_, div, q, r);
  cpp_int twice = r * 2;
  // For 3.5, 35 / 10 leaves q = 3 and r = 5: a tie with q odd, giving 4. For 2.5, q = 2 is even
  // and stays.
  if (twice > div || (twice == div && (q & 1) != 0)) ++q;
  return ToInt64(negative_, q);
}

int64_t Decimal::Truncate() const {
  if (exponent_ >= 0) {
    if (exponent_ > 19 && coefficient_ != 0) throw base::DataError("number too large");
    return ToInt64(negative_, coefficient_ * Pow10(exponent_));
  }
  // The magnitude is below 0.1, so the integer part is 0 and no power is needed.
  if (static_cast<int64_t>(Digits(coefficient_)) + exponent_ < 0) return 0;
  return ToInt64(negative_, coefficient_ / Pow10(-exponent_));
}

std::string Decimal::ToString() const {
  std::string coef = coefficient_.str();
  int64_t len = static_cast<int64_t>(coef.size());
  int64_t leftdigits = exponent_ + len;
  // dotplace is where the point goes within the digits. Plain notation needs an exponent of at
  // most 0 and a value not too small; otherwise one digit stands before the point and an E part
  // follows. 150 at -2 gives "1.50", 1 at 3 gives "1E+3", and 1 at -7 gives "1E-7".
  int64_t dotplace = (exponent_ <= 0 && leftdigits > -6) ? leftdigits : 1;
  std::string intpart, fracpart;
  if (dotplace <= 0) {
    intpart = "0";
    fracpart = "." + std::string(static_cast<size_t>(-dotplace), '0') + coef;
  } else if (dotplace >= len) {
    intpart = coef + std::string(static_cast<size_t>(dotplace - len), '0');
  } else {
    intpart = coef.substr(0, static_cast<size_t>(dotplace));
    fracpart = "." + coef.substr(static_cast<size_t>(dotplace));
  }
  std::string exp;
  if (leftdigits != dotplace) {
    int64_t e = leftdigits - dotplace;
    exp = std::string("E") + (e >= 0 ? "+" : "-") + std::to_string(e >= 0 ? e : -e);
  }
  return (negative_ ? "-" : "") + intpart + fracpart + exp;
}

std::ostream& operator<<(std::ostream& os, const Decimal& d) { return os << d.ToString(); }

}  // namespace base
