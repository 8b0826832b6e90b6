/*
 * Checks base::Decimal with fixed tables for parsing, printing, comparing and converting to whole
 * numbers, then against Python's decimal module on generated pairs. For that last check the pairs
 * go to a file, a Python script prints its results for each pair, and the test builds the same
 * line from the Decimal operators. The lines are compared as text, so sign, trailing zeros and
 * exponent must agree as well as the value.
 */
#include "base/decimal.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "base/data_error.h"
#include "tests/support/test_support.h"

namespace {

using base::Decimal;

TEST(Decimal, ParsesExactlyAndPrintsLikePython) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"0", "0"},
      {"-0", "-0"},
      {"1.50", "1.50"},
      {".5", "0.5"},
      {"5.", "5"},
      {"+7", "7"},
      {"1e3", "1E+3"},
      {"1.25E-2", "0.0125"},
      {"-4.28", "-4.28"},
      {"2037.9238", "2037.9238"},
      {"1e-7", "1E-7"},
      {" 12\n", "12"},
      {"0.000001", "0.000001"},
      {"123456789012345678901234567890.123", "123456789012345678901234567890.123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decimal::Parse(c.text).ToString(), c.printed) << c.text;
  }
  // Blanks are accepted around a number, as in " 12\n" above, but not inside it or alone. Both
  // entry points must agree: TryParse returns empty where Parse throws.
  for (const char* bad : {"", " ", "-", ".", "1e", "1e+", "1..2", "0x10", "1 2", "nan", "inf",
                          "1,5", "--1", "1e99999999999"}) {
    EXPECT_FALSE(Decimal::TryParse(bad).has_value()) << '"' << bad << '"';
    EXPECT_THROW(Decimal::Parse(bad), base::DataError) << '"' << bad << '"';
  }
}

TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(Decimal::Parse("1.50"), Decimal::Parse("1.5"));
  EXPECT_EQ(Decimal::Parse("-0"), Decimal(0));
  EXPECT_EQ(Decimal::Parse("1E+2"), Decimal(100));
  // The two differ so far behind the point that both would become -2.5 as doubles, so the
  // comparison has to use the full digits.
  EXPECT_LT(Decimal::Parse("-2.5"), Decimal::Parse("-2.49999999999999999999999999999999"));
  EXPECT_GT(Decimal::Parse("1e-30"), Decimal(0));
  EXPECT_LT(Decimal::Parse("99.9"), Decimal(100));
}

TEST(Decimal, WholePixels) {
  struct Case {
    const char* text;
    int64_t rounded, truncated;
  } cases[] = {
      {"2.5", 2, 2},
      {"3.5", 4, 3},
      {"0.5", 0, 0},
      {"-2.5", -2, -2},
      {"-0.5", 0, 0},
      {"12.5", 12, 12},
      {"13.5", 14, 13},
      {"99.9", 100, 99},
      {"0.9", 1, 0},
      {"-0.9", -1, 0},
      {"2.5000000000000000000000000001", 3, 2},
      {"1E+3", 1000, 1000},
      {"0.001", 0, 0},
      {"-7", -7, -7},
  };
  for (const Case& c : cases) {
    Decimal d = Decimal::Parse(c.text);
    EXPECT_EQ(d.RoundHalfEven(), c.rounded) << c.text;
    EXPECT_EQ(d.Truncate(), c.truncated) << c.text;
  }
  // Both values lie outside int64_t, which ends near 9.2e18, and must throw instead of wrapping.
  EXPECT_THROW(Decimal::Parse("1e30").RoundHalfEven(), base::DataError);
  EXPECT_THROW(Decimal::Parse("-1e19").Truncate(), base::DataError);
}

// Not on Windows: compares with Linux reference programs, which a Windows program cannot start.
#ifndef _WIN32
// A random number text: sign, up to 34 digits with a point somewhere (or none),
// sometimes an exponent; kept small enough for whole-number conversions when asked.
std::string RandomNumber(std::mt19937_64& rng, bool small) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::string s;
  int sign = pick(rng);
  if (sign < 40)
    s += '-';
  else if (sign < 45)
    s += '+';
  // Up to 34 digits exceed the 28 of Python's default context, so results also get rounded. Small
  // numbers stay below 1e14 even with the largest exponent, E2.
  int ndigits = small ? 1 + pick(rng) % 12 : 1 + pick(rng) % 34;
  std::string digits;
  for (int i = 0; i < ndigits; ++i) digits += static_cast<char>('0' + pick(rng) % 10);
  // All nines make a carry run through the whole number.
  if (pick(rng) < 10) digits = std::string(static_cast<size_t>(ndigits), '9');
  // For the digits 123, point 0 gives 0.123, point 1 gives 1.23 and point 3 gives 123 without a
  // point.
  int point = pick(rng) % (ndigits + 1);
  s += digits.substr(0, static_cast<size_t>(point));
  if (point == 0) s += '0';
  if (point < ndigits) s += "." + digits.substr(static_cast<size_t>(point));
  if (!small && pick(rng) < 25) s += "E" + std::to_string(pick(rng) % 41 - 20);
  if (small && pick(rng) < 10) s += "E" + std::to_string(pick(rng) % 5 - 2);
  return s;
}

TEST(Decimal, AgreesWithPythonDecimalOnRandomCases) {
  testsupport::TempDir dir;
  std::mt19937_64 rng(20240611);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 6000; ++i) {
    bool small = i % 3 == 0;
    pairs.emplace_back(RandomNumber(rng, small), RandomNumber(rng, small));
  }
  // Ties and carries that random digits seldom hit.
  pairs.emplace_back("9999999999999999999999999999.5", "0");
  // The sum ends in 679.5 and has 29 digits; rounded to 28, the tie goes to the even 680. The
  // difference ends in 677.5 and becomes 678.
  pairs.emplace_back("1234567890123456789012345678.5", "1");
  pairs.emplace_back("0.5", "-0.5");
  pairs.emplace_back("-0", "-0");
  pairs.emplace_back("-0", "0.00");
  pairs.emplace_back("1E+20", "1E-20");
  pairs.emplace_back("-1.5", "0");

  {
    // Both streams close at the end of this block, so the files are complete before Python opens
    // them.
    std::ofstream in(dir.path() / "in.txt");
    for (auto& [a, b] : pairs) in << a << ' ' << b << '\n';
    std::ofstream py(dir.path() / "check.py");
    py << "import sys\n"
          "from decimal import Decimal, ROUND_HALF_EVEN\n"
          "for line in open(sys.argv[1]):\n"
          "    a, b = line.split()\n"
          "    A, B = Decimal(a), Decimal(b)\n"
          "    c = (A > B) - (A < B)\n"
          "    small = A.copy_abs() < Decimal('1e17')\n"
          "    r = int(A.to_integral_value(ROUND_HALF_EVEN)) if small else 'x'\n"
          "    t = int(A) if small else 'x'\n"
          "    print(A, A + B, A - B, A * B, c, r, t)\n";
  }
  std::string cmd = testsupport::ReferencePython() + " " + (dir.path() / "check.py").string() +
                    " " + (dir.path() / "in.txt").string() + " > " +
                    (dir.path() / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "reference python failed: " << cmd;

  std::ifstream out(dir.path() / "out.txt");
  std::string line;
  size_t i = 0, mismatches = 0;
  for (; std::getline(out, line) && i < pairs.size(); ++i) {
    Decimal a = Decimal::Parse(pairs[i].first), b = Decimal::Parse(pairs[i].second);
    std::ostringstream ours;
    ours << a << ' ' << (a + b) << ' ' << (a - b) << ' ' << (a * b) << ' ';
    auto cmp = a <=> b;
    ours << (cmp < 0 ? -1 : cmp > 0 ? 1 : 0) << ' ';
    // Must match the script's bound for small, since both sides print "x x" beyond it.
    if (a < Decimal::Parse("1e17") && a > Decimal::Parse("-1e17")) {
      ours << a.RoundHalfEven() << ' ' << a.Truncate();
    } else {
      ours << "x x";
    }
    // All mismatches are counted, but only the first ten are printed.
    if (ours.str() != line && ++mismatches <= 10) {
      ADD_FAILURE() << pairs[i].first << " , " << pairs[i].second << "\n  python: " << line
                    << "\n  ours:   " << ours.str();
    }
  }
  // Fails if Python printed fewer lines than there are pairs.
  EXPECT_EQ(i, pairs.size());
  EXPECT_EQ(mismatches, 0u);
}
#endif

}  // namespace
