/*
 * Turns lists of words into a cli::Command and checks the request it holds, its exit status, its
 * reader and the text written for the user. Each test goes through Parse, which adds the program
 * name, passes 4 as the core count and collects both output streams as strings. The tests create
 * no files, so names such as "cedar" or "m.png" are just words to be carried into a request.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The parsed command with the full text of both streams, copied out because the streams end with
// Parse.
struct Parsed {
  cli::Command command;
  std::string out, err;
};

// Takes args by value because the program name is inserted in front: {"merge", "a"} is parsed as
// vren-cli merge a, with a count of 3.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "vren-cli");
  // The pointers lead into the strings of args, so they are taken after the insert, which may move
  // those strings. No null pointer follows the last one: the count alone marks the end.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed p{cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), 4, out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

// A usage error leaves the request empty, so there is nothing to run, and gives its reason on the
// error stream. Among the faces cases are a missing main painting, no source of faces, two sources
// at once, two --face pictures without a face bundle, and an --extra that is not two whole
// numbers.
TEST(Options, UsageErrorsExitWithTwoAndSayWhy) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"paint"},
      {"merge"},
      {"merge", "a", "--images"},
      {"merge", "a", "-j", "0"},
      {"merge", "a", "--bogus"},
      {"faces", "cedar"},
      {"faces", "cedar", "--main", "m.png"},
      {"faces", "cedar", "--main", "m.png", "--face-bundle", "f", "--face-image", "f.png"},
      {"faces", "cedar", "--main", "m.png", "--face-image", "f.png", "--face", "2"},
      {"faces", "cedar", "--main", "m.png", "--face", "a.png", "--face", "b.png"},
      {"faces", "cedar", "--main", "m.png", "--face-bundle", "f", "--correction", "extra"},
      {"faces", "cedar", "--main", "m.png", "--face-bundle", "f", "--extra", "3"},
      {"faces", "cedar", "--main", "m.png", "--face-bundle", "f", "--extra", "3,x"},
      {"info"},
      {"info", "a", "b"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Parsed p = Parse(args);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.command.request));
    EXPECT_EQ(p.command.exit_status, 2);
    EXPECT_FALSE(p.err.empty());
  }
}

// Help also leaves the request empty, so only the exit status, 0 against 2, tells it from a usage
// error. Its text goes to the output stream.
TEST(Options, HelpOfEveryCommandHasExamplesAndTheToolRule) {
  for (const std::string command : {"merge", "faces", "info"}) {
    SCOPED_TRACE(command);
    const Parsed p = Parse({command, "--help"});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.command.request));
    EXPECT_EQ(p.command.exit_status, 0);
    EXPECT_NE(p.out.find("Examples:"), std::string::npos);
    EXPECT_NE(p.out.find("vren-cli " + command + " demo/"), std::string::npos);
    EXPECT_NE(p.out.find("then in the folder of vren-cli"), std::string::npos);
    EXPECT_NE(p.out.find("Exit status"), std::string::npos);
  }
  const Parsed top = Parse({"--help"});
  EXPECT_EQ(top.command.exit_status, 0);
  for (const char* command : {"merge", "faces", "info"}) {
    EXPECT_NE(top.out.find(command), std::string::npos);
  }
}

TEST(Options, EveryCommandReadsInProcessUnlessToldToRunTheTools) {
  // The first element spells out its type so that the element type of the list can be deduced; the
  // bare lists after it convert to it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"merge", "a"}, {"faces", "b", "--main", "m.png", "--face", "f.png"},
        {"info", "c"}, {"export", "d"}}) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(Parse(args).command.reader, bundle::ReaderChoice::kBuiltin);
    std::vector<std::string> with_tools = args;
    with_tools.push_back("--tools");
    const Parsed p = Parse(with_tools);
    EXPECT_EQ(p.command.exit_status, 0) << p.err;
    EXPECT_EQ(p.command.reader, bundle::ReaderChoice::kTools);
    EXPECT_NE(Parse({args.front(), "--help"}).out.find("--tools"), std::string::npos);
  }
}

// Bundles and folders land in one list in the order typed; the parser does not sort them by kind.
TEST(Options, MergeTakesBundlesFoldersAndDefaults) {
  const Parsed p = Parse({"merge", "a", "dir", "--images", "pics", "-o", "out"});
  const auto& m = std::get<cli::MergeRequest>(p.command.request);
  EXPECT_EQ(m.inputs, (std::vector<std::string>{"a", "dir"}));
  EXPECT_EQ(m.images, "pics");
  EXPECT_EQ(m.output, "out");
  EXPECT_EQ(m.workers, 4);  // every core by default
  EXPECT_EQ(std::get<cli::MergeRequest>(Parse({"merge", "a", "-j", "2"}).command.request).workers,
            2);
}

TEST(Options, FacesCorrectionsAndSelection) {
  // extra_args go after a valid faces command, and the other fields are what must come out. The
  // word "merge" sets the flag group.
  struct Case {
    std::vector<std::string> extra_args;
    bool general, group, extra;
    int x, y;
  };
  // --extra adds to the default and leaves general on, while --correction replaces the default.
  // The last row joins option and value with "=", since -5,3 as a word of its own would look like
  // an option.
  const std::vector<Case> cases = {
      {{}, true, false, false, 0, 0},  // the window's default: general ticked
      {{"--correction", "none"}, false, false, false, 0, 0},
      {{"--correction", "merge"}, false, true, false, 0, 0},
      {{"--correction", "general,merge"}, true, true, false, 0, 0},
      {{"--extra", "5,-3"}, true, false, true, 5, -3},
      {{"--extra=-5,3", "--correction", "none"}, false, false, true, -5, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"faces", "cedar", "--main", "m.png", "--face-bundle", "f"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const Parsed p = Parse(args);
    // Stops the test here on a failed parse, because std::get would throw on the empty request.
    ASSERT_EQ(p.command.exit_status, 0) << p.err;
    const auto& f = std::get<cli::FacesRequest>(p.command.request);
    EXPECT_EQ(f.corrections.general, c.general);
    EXPECT_EQ(f.corrections.group, c.group);
    EXPECT_EQ(f.corrections.extra, c.extra);
    EXPECT_EQ(f.corrections.extra_x, c.x);
    EXPECT_EQ(f.corrections.extra_y, c.y);
  }
  // With a face bundle, a repeated --face builds a list of names, kept as strings in the order
  // typed.
  const Parsed p = Parse(
      {"faces", "cedar", "--main", "m.png", "--face-bundle", "f", "--face", "3", "--face", "1"});
  const auto& f = std::get<cli::FacesRequest>(p.command.request);
  EXPECT_EQ(f.faces, (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(f.bundle, "cedar");
  EXPECT_EQ(f.face_bundle, "f");

  // Without a face bundle, --face names the face picture, as --face-image does.
  for (const char* option : {"--face", "--face-image"}) {
    const Parsed q = Parse({"faces", "cedar", "--main", "m.png", option, "blush.png"});
    ASSERT_EQ(q.command.exit_status, 0) << q.err;
    const auto& g = std::get<cli::FacesRequest>(q.command.request);
    EXPECT_EQ(g.face_image, "blush.png");
    EXPECT_TRUE(g.faces.empty());
    EXPECT_TRUE(g.face_bundle.empty());
  }
}

}  // namespace
