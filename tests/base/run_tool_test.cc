#include "base/run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& script, int* status = nullptr) {
  std::vector<std::string> lines;
  const int rc = base::RunTool("/bin/sh", {"-c", script},
                               [&lines](std::string_view line) { lines.emplace_back(line); });
  if (status) *status = rc;
  return lines;
}

TEST(RunTool, HandsOnStandardOutputLineByLine) {
  using L = std::vector<std::string>;
  struct Case {
    const char* script;
    L lines;
  };
  const std::string cut(base::kMaxToolLine, 'x');
  const Case cases[] = {
      {"printf 'a\\nb\\n'", L{"a", "b"}},
      {"printf 'a\\nlast'", L{"a", "last"}},  // a last line without a line feed
      {"printf ''", L{}},
      {"printf '\\n\\n'", L{"", ""}},
      {"printf 'cr\\r\\n'", L{"cr\r"}},
      {"echo err >&2; echo out", L{"out"}},  // standard error is not read
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.script), c.lines) << c.script;
  // Longer lines come cut, whatever their length and however the pipe splits them.
  for (size_t n : {base::kMaxToolLine, base::kMaxToolLine + 1, 5 * base::kMaxToolLine + 7}) {
    const std::string script =
        "head -c " + std::to_string(n) + " /dev/zero | tr '\\0' x; echo; echo end";
    EXPECT_EQ(Lines(script), (L{cut, "end"})) << n;
  }
}

TEST(RunTool, ArgumentsStatusAndToolsThatCannotStart) {
  std::vector<std::string> got;
  const std::string odd = "it's a \"path\" with; $HOME `id` *";
  EXPECT_EQ(base::RunTool("printf", {"%s", odd}, [&](std::string_view l) { got.emplace_back(l); }),
            0);
  EXPECT_EQ(got, std::vector<std::string>{odd});

  int status = 0;
  Lines("exit 3", &status);
  EXPECT_EQ(status, 3);
  Lines("kill -9 $$", &status);
  EXPECT_EQ(status, 128 + 9);

  bool called = false;
  EXPECT_EQ(base::RunTool("no-such-tool-here", {}, [&](std::string_view) { called = true; }), -1);
  EXPECT_EQ(base::RunTool("/no/such/tool", {}, [&](std::string_view) { called = true; }), -1);
  EXPECT_FALSE(called);
}

}  // namespace
