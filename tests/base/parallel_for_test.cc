// ParallelFor hands what its loop body throws to the caller, from either half.
#include "base/parallel_for.h"

#include <gtest/gtest.h>

namespace {

TEST(ParallelFor, WhatEitherHalfThrowsReachesTheCaller) {
  const double work = 1e9;  // enough for a second thread where there is one
  struct Case {
    const char* what;
    bool lower, upper;  // which halves throw (the upper one holds index 99)
    int want;           // the index the caught exception names
  };
  for (const Case& c : {Case{"upper only", false, true, 99}, Case{"lower only", true, false, 0},
                        Case{"both: the lower half's", true, true, 0}}) {
    SCOPED_TRACE(c.what);
    int caught = -1;
    try {
      base::ParallelFor(100, work, [&](int begin, int end) {
        if (c.lower && begin == 0) throw 0;
        if (c.upper && end == 100) throw 99;
      });
    } catch (int i) {
      caught = i;
    }
    EXPECT_EQ(caught, c.want);
  }
}

}  // namespace
