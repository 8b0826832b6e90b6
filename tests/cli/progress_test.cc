/*
 * Checks the text shown while jobs run and after them: the bar line, the clock, the closing
 * summary and the exit status, then cli::Progress writing to a string stream. Progress reads the
 * time from a lambda over a local variable, so the tests move the clock by assignment and compare
 * exact output without waiting.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cli::Outcome;

TEST(Progress, BarShowsCountsNameRateAndTimeLeftWithinTheWidth) {
  struct Case {
    // The rows give, in order, jobs ended, jobs in all, the name shown, how many more are at work,
    // and the seconds passed.
    cli::BarState state;
    int columns;
    std::vector<std::string> want;      // pieces the line holds
    std::vector<std::string> not_want;  // pieces it must not hold
  };
  const std::vector<Case> cases = {
      // Nothing ended yet: no rate, no time left.
      {{0, 40, "aurora", 0, 1.0}, 80, {"[", " 0/40", "aurora"}, {"/s", "left"}},
      // 10 of 40 in 5 s: 2 per second, 15 s left; a second job at work.
      {{10, 40, "bramble", 1, 5.0}, 80, {"10/40", "bramble (+1)", "2.0/s", "0:15 left"}, {}},
      // All done.
      {{3, 3, "", 0, 2.0}, 80, {"#]", "3/3", "0:00 left"}, {".]"}},
      // A long name on a narrow terminal gives way first.
      {{1, 9, std::string(200, 'n'), 0, 1.0}, 50, {"1/9", "...", "1.0/s"}, {}},
  };
  for (const Case& c : cases) {
    const std::string line = cli::BarLine(c.state, c.columns);
    SCOPED_TRACE(line);
    // The width is a hard limit: the 200-letter name must be cut so that the count and the rate
    // still fit in 50 columns.
    EXPECT_LE(line.size(), cli::LineWidth(c.columns));
    for (const std::string& piece : c.want) EXPECT_NE(line.find(piece), std::string::npos) << piece;
    for (const std::string& piece : c.not_want)
      EXPECT_EQ(line.find(piece), std::string::npos) << piece;
  }
  // The bar fills in proportion.
  const std::string half = cli::BarLine({5, 10, "", 0, 1.0}, 80);
  // The line opens with the bracket at index 0, so the closing bracket's index less one is the
  // number of cells: at index 21 there are 20 cells, 10 of them filled. An odd count rounds down.
  const size_t cells = half.find(']') - 1;
  EXPECT_EQ(std::count(half.begin(), half.end(), '#'), static_cast<long>(cells / 2));
}

TEST(Progress, ClockFormats) {
  EXPECT_EQ(cli::Clock(0), "0:00");
  // Seconds are rounded before they are split, so 59.6 becomes a full minute and not 0:60.
  EXPECT_EQ(cli::Clock(59.6), "1:00");
  EXPECT_EQ(cli::Clock(754), "12:34");
  // Minutes get a leading zero only once hours are shown.
  EXPECT_EQ(cli::Clock(3 * 3600 + 5 * 60 + 7), "3:05:07");
  // A negative time is shown as zero.
  EXPECT_EQ(cli::Clock(-4), "0:00");
}

TEST(Progress, SummaryListsSkippedAndFailedWithReasonsAndSetsTheExitStatus) {
  const std::vector<std::string> names = {"aurora", "cedar", "broken", "bramble"};
  const std::vector<Outcome> outcomes = {Outcome::Done("out/aurora_group.png"),
                                         Outcome::Skipped("no layers to merge"),
                                         Outcome::Failed("Can't read or not a Unity web file."),
                                         Outcome::Done("out/bramble_group.png")};
  // Names and outcomes are paired by index. The rate counts every bundle, not only the done ones:
  // 4 in 2.0 s gives 2.00.
  const std::string text = cli::Summary(names, outcomes, 2.0, "bundles");
  EXPECT_EQ(text,
            "2 done, 1 skipped, 1 failed (4 bundles in 2.0 s, 2.00 bundles/s)\n"
            "skipped:\n"
            "  cedar: no layers to merge\n"
            "failed:\n"
            "  broken: Can't read or not a Unity web file.\n");
  // One failure is enough for status 1, while skipped jobs or an empty list leave it at 0.
  EXPECT_EQ(cli::ExitStatus(outcomes), 1);
  EXPECT_EQ(cli::ExitStatus({Outcome::Done("a"), Outcome::Skipped("b")}), 0);
  EXPECT_EQ(cli::ExitStatus({}), 0);
}

TEST(Progress, PlainLinesOnePerJobWithoutTerminalControl) {
  std::ostringstream out;
  double now = 100;
  cli::Progress progress(out, {"aurora", "broken"}, /*bar=*/false, 80, [&] { return now; });
  progress.Started(0);
  progress.Started(1);
  now = 101;
  // Job 1 ends first and so gets [1/2]: the number counts ended jobs and is not the job's own
  // index.
  progress.Finished(1, Outcome::Failed("bad file"));
  progress.Finished(0, Outcome::Done("out/aurora_group.png"));
  progress.End();
  EXPECT_EQ(out.str(),
            "[1/2] failed   broken: bad file\n"
            "[2/2] done     aurora -> out/aurora_group.png\n");
  EXPECT_DOUBLE_EQ(progress.Elapsed(), 1.0);
}

TEST(Progress, BarIsRedrawnInPlaceAndProblemsGetTheirOwnLine) {
  std::ostringstream out;
  double now = 0;
  cli::Progress progress(out, {"aurora", "broken"}, /*bar=*/true, 60, [&] { return now; });
  progress.Started(0);
  progress.Finished(0, Outcome::Done("x"));
  progress.Started(1);
  progress.Finished(1, Outcome::Failed("bad file"));
  progress.End();
  // At 60 columns the line is 59 wide, so the last 61 characters are a carriage return, 59 spaces
  // and another carriage return.
  const std::string text = out.str();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);  // no control sequences
  EXPECT_NE(text.find("\r[2/2] failed   broken: bad file\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("done"), std::string::npos);  // done jobs are in the bar only
  // Every redraw covers the whole line; the last one is wiped clean.
  EXPECT_EQ(text.substr(text.size() - 61), "\r" + std::string(59, ' ') + "\r");
}

}  // namespace
