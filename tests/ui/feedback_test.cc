// What the tabs decide with the user's answers, without a window: replacing files
// on save, pictures of an unexpected size, and how errors are told.
#include "base/log_sink.h"
#include "ui/feedback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"
#include "tests/support/string_log.h"
#include "tests/support/unwritable.h"
#include "tests/support/wx_test_support.h"

namespace {

namespace fs = std::filesystem;

// A log that knows where its lines start, as the tabs' logs do.
struct TextLog : testsupport::StringLog {
  // The tests compare the whole log text, so line breaks count: a single message such as "Saved x"
  // must leave no blank line before it and no newline after it.
  TextLog() : StringLog("", /*knows_line_start=*/true) {}
};

// The questions are checked in English; the log is English in either language.
class FeedbackTest : public ::testing::Test {
 protected:
  // The language is state shared by the whole process, so each test sets it afresh. A test that
  // needs Chinese switches to it in its own body, after this has run.
  void SetUp() override { ui::SetLanguage(ui::Language::kEnglish); }
  void TearDown() override { ui::SetLanguage(ui::Language::kChinese); }

  testsupport::TempDir dir_;
  // dialogs_ stands in for the user: a test puts the answers in `replies` and reads back what was
  // asked in `questions` and what was shown in `told`. It is declared before feedback_, which is
  // built from it; members are initialised in that order.
  testsupport::ScriptedChooser dialogs_;
  ui::Feedback feedback_{nullptr, dialogs_};
  TextLog log_;
  // The two pictures differ in size as well as colour, so loading a file back shows beyond doubt
  // which of them is on disk.
  img::Image red_ = img::Create(3, 2, {255, 0, 0, 255});
  img::Image blue_ = img::Create(2, 2, {0, 0, 255, 255});
};

TEST_F(FeedbackTest, SaveAsksBeforeReplacingAndSaysWhatItDid) {
  const std::string path = (dir_.path() / "a_group.png").string();
  EXPECT_TRUE(ui::SavePicture(red_, path, feedback_, log_));
  EXPECT_TRUE(dialogs_.questions.empty());  // nothing to replace
  EXPECT_EQ(log_.text, "Saved " + path);

  log_.Clear();
  // One scripted answer for the one question expected. Once the list is used up the chooser
  // answers yes, so a refusal has to be scripted.
  dialogs_.replies = {false};
  EXPECT_FALSE(ui::SavePicture(blue_, path, feedback_, log_));
  ASSERT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(dialogs_.questions[0], path + " already exists.\nReplace it?");
  EXPECT_EQ(log_.text, "Not saved: " + path + " exists and is kept.");
  // The pixels are read back from disk: a refusal must leave the old file untouched, whatever the
  // log claims.
  EXPECT_EQ(img::LoadRgba(path), red_);

  dialogs_.replies = {true};
  EXPECT_TRUE(ui::SavePicture(blue_, path, feedback_, log_));
  EXPECT_EQ(img::LoadRgba(path), blue_);
  EXPECT_TRUE(dialogs_.told.empty());
}

// Not on Windows: Windows has no file-size limit for a process.
#ifndef _WIN32
// The new picture cannot be written (the disk refuses the bytes: a file-size limit,
// which binds root as well): the old file stays whole, and the log and a box say so.
TEST_F(FeedbackTest, AFailedSaveKeepsTheOldFileAndIsToldInTheLogAndABox) {
  const std::string path = (dir_.path() / "a_exp.png").string();
  img::SavePng(red_, path);
  // Starts as true so that the check below passes only if SavePicture itself reported the failure.
  bool saved = true;
  {
    // 16 bytes is too little for any PNG: the signature takes 8 and the header chunk another 25.
    // The inner block confines the limit to the save, as it would bind other writes of this
    // process too.
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    // No reply is scripted, so the question about replacing gets the default yes and the save goes
    // on to the write that fails.
    saved = ui::SavePicture(blue_, path, feedback_, log_);
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log_.text.starts_with("ERROR: Cannot save " + path + ": ")) << log_.text;
  EXPECT_TRUE(log_.text.ends_with(" (an older file of that name is kept)")) << log_.text;
  ASSERT_EQ(dialogs_.told.size(), 1u);
  // The box carries the same words as the log line, less the "ERROR: " in front. They can be
  // compared directly because this test runs in English.
  EXPECT_EQ("ERROR: " + dialogs_.told[0], log_.text);
  EXPECT_EQ(img::LoadRgba(path), red_);
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename(), "a_exp.png") << "a temporary file was left";
  }
}
#endif

TEST_F(FeedbackTest, AFailedSaveOfAMissingFolderIsReported) {
  const std::string path = (dir_.path() / "gone" / "a_group.png").string();
  EXPECT_FALSE(ui::SavePicture(red_, path, feedback_, log_));
  EXPECT_TRUE(log_.text.starts_with("ERROR: Cannot save " + path)) << log_.text;
  EXPECT_EQ(dialogs_.told.size(), 1u);
}

TEST_F(FeedbackTest, SavingSeveralAsksOnceForAllExistingFiles) {
  std::vector<std::string> paths;
  for (const char* name : {"x_exp_1.png", "x_exp_2.png", "x_exp_3.png"}) {
    paths.push_back((dir_.path() / name).string());
  }
  // Only the first and third files exist, so the question must count 2 of 3 and leave the second
  // path out.
  img::SavePng(red_, paths[0]);
  img::SavePng(red_, paths[2]);
  std::vector<size_t> rendered;
  // Pictures are produced on demand, by index. Recording the calls shows when rendering happens
  // and in what order.
  auto render = [&](size_t i) {
    rendered.push_back(i);
    return blue_;
  };
  dialogs_.replies = {false};
  EXPECT_EQ(ui::SavePictures(paths, render, feedback_, log_), 0u);
  ASSERT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(dialogs_.questions[0], "2 of the 3 files already exist:\n" + paths[0] + "\n" +
                                       paths[2] + "\nReplace them?");
  // The question comes before any rendering, and a no stops the whole batch: even the second file,
  // which would have replaced nothing, is not written.
  EXPECT_TRUE(rendered.empty());
  EXPECT_FALSE(fs::exists(paths[1]));

  log_.Clear();
  EXPECT_EQ(ui::SavePictures(paths, render, feedback_, log_), 3u);  // the default reply: yes
  EXPECT_EQ(rendered, (std::vector<size_t>{0, 1, 2}));
  // One line each, none blank.
  EXPECT_EQ(log_.text, "Saved " + paths[0] + "\nSaved " + paths[1] + "\nSaved " + paths[2]);
  EXPECT_EQ(img::LoadRgba(paths[2]), blue_);
}

TEST_F(FeedbackTest, PicturesOfAnotherSizeAreQuestioned) {
  struct Case {
    int w, h, ew, eh;
    std::vector<bool> replies;
    bool accepted;
    const char* log;
  };
  // The limit itself passes: 8192 x 8192 x 4 bytes is exactly 256 MiB. Sizes are told in MiB
  // rounded up: 8193 x 100 x 4 = 3,277,200 bytes, about 3.1, becomes 4, and one row past the limit
  // becomes 257. A picture that is both unexpected and too large gets one question that gives both
  // reasons.
  const Case cases[] = {
      {360, 480, 360, 480, {}, true, ""},
      {80, 300, 0, 0, {}, true, ""},  // nothing declared
      {80, 300, 360, 480, {true}, true,
       "The picture a.png is 80 x 300, but the layer \"a\" expects 360 x 480."},
      {361, 480, 360, 480, {false}, false,
       "The picture a.png is 361 x 480, but the layer \"a\" expects 360 x 480.\nNot loaded."},
      // Larger than paintings are: asked even when it is the size declared, or when
      // nothing is declared.
      {8192, 8192, 8192, 8192, {}, true, ""},
      {8193, 100, 8193, 100, {true}, true,
       "The picture a.png is 8193 x 100, which is larger than paintings are (8192 pixels a "
       "side, 256 MiB) and takes 4 MiB for each copy."},
      {8192, 8193, 0, 0, {false}, false,
       "The picture a.png is 8192 x 8193, which is larger than paintings are (8192 pixels a "
       "side, 256 MiB) and takes 257 MiB for each copy.\nNot loaded."},
      {16384, 16384, 360, 480, {true}, true,
       "The picture a.png is 16384 x 16384, but the layer \"a\" expects 360 x 480; it is larger "
       "than paintings are (8192 pixels a side, 256 MiB) and takes 1024 MiB for each copy."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    log_.Clear();
    dialogs_.questions.clear();
    dialogs_.replies = c.replies;
    EXPECT_EQ(ui::SizeAccepted(feedback_, log_, "a.png", ui::Text::kTargetLayer, "a", c.w, c.h,
                               c.ew, c.eh),
              c.accepted);
    EXPECT_EQ(log_.text, c.log);
    // `replies` doubles as the number of questions expected. Without this count an unexpected
    // question would go unnoticed, since the default yes accepts the picture anyway.
    EXPECT_EQ(dialogs_.questions.size(), c.replies.size());
    if (!dialogs_.questions.empty()) {
      EXPECT_TRUE(dialogs_.questions[0].ends_with(".\nUse it anyway?"));
    }
  }
}

TEST_F(FeedbackTest, QuestionsSpeakTheWindowsLanguageAndTheLogStaysEnglish) {
  ui::SetLanguage(ui::Language::kChinese);
  dialogs_.replies = {false};
  EXPECT_FALSE(ui::SizeAccepted(feedback_, log_, "a.png", ui::Text::kTargetFaceNode, "hero", 80,
                                300, 96, 96));
  ASSERT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(dialogs_.questions[0],
            "图片 a.png 的大小是 80 x 300，但hero 的 face 节点要求 96 x 96。\n仍要使用它吗？");
  EXPECT_EQ(log_.text,
            "The picture a.png is 80 x 300, but the face node of hero expects 96 x 96.\nNot loaded.");

  // An error: the log in English, the box in Chinese.
  log_.Clear();
  // The return type is spelled out because a lambda would otherwise deduce a value and hand back a
  // copy, leaving log_ empty.
  ui::RunReported("Saveto", feedback_, [&]() -> base::LogSink& { return log_; },
                  ui::Text::kFailDrop, true, [] {
                    // The exception carries only the English sentence, yet the box below shows the
                    // Chinese one. The report therefore depends on the thrown text being exactly
                    // that of a known message.
                    throw std::runtime_error(ui::English(ui::Text::kDropLayersFirst));
                  });
  EXPECT_EQ(log_.text, "ERROR: Dropped files cannot be used: import a painting bundle first, then "
                       "drop the pictures of its layers");
  ASSERT_EQ(dialogs_.told.size(), 1u);
  EXPECT_EQ(dialogs_.told[0], "无法使用拖入的文件：\n请先导入立绘资源包，再拖入它的图层图片。");
}

TEST_F(FeedbackTest, FilesThatAreNoBundleAreRefusedInPlainWords) {
  // With no ending to go by, the file can be told to be a picture only from its content.
  const fs::path png = dir_.path() / "aurora";  // a picture without its ending
  img::SavePng(red_, png);
  const fs::path text = dir_.path() / "notes.txt";
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // file is examined.
  std::ofstream(text) << "hello";
  const fs::path bundle = dir_.path() / "bundle";
  std::ofstream(bundle) << "UnityFS\0\0\0\0\x08";
  struct Case {
    fs::path file;
    bool accepted;
    const char* english;  // the start of the log line
    const char* chinese;  // the start of the box
  };
  const Case cases[] = {
      {png, false, "ERROR: aurora is a picture, not a painting bundle.\nLoad the pictures of the layers",
       "aurora 是一张图片，不是立绘资源包。\n图层的图片请用「添加立绘」"},
      {dir_.path(), false, "ERROR: ", "是一个文件夹"},
      {text, false, "ERROR: notes.txt is not a Unity bundle", "notes.txt 不是 Unity 资源包"},
      {bundle, true, "", ""},
  };
  ui::SetLanguage(ui::Language::kChinese);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    log_.Clear();
    dialogs_.told.clear();
    EXPECT_EQ(ui::BundleFileAccepted(feedback_, log_, wxString::FromUTF8(c.file.string()),
                                     ui::Text::kPictureHintPainting),
              c.accepted);
    EXPECT_TRUE(log_.text.starts_with(c.english)) << log_.text;
    ASSERT_EQ(dialogs_.told.size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      // Searched for anywhere in the box, because the folder's row leaves out the name that comes
      // before its words.
      EXPECT_NE(dialogs_.told[0].find(c.chinese), std::string::npos) << dialogs_.told[0];
    }
  }
}

// An ending counts in either case and is kept as typed. Another ending is not replaced but added
// to, so "b.jpg" becomes "b.jpg.png".
TEST(SaveAsPath, GetsThePngEnding) {
  EXPECT_EQ(ui::WithPngEnding("/a/b.png"), "/a/b.png");
  EXPECT_EQ(ui::WithPngEnding("/a/b.PNG"), "/a/b.PNG");
  EXPECT_EQ(ui::WithPngEnding("/a/b"), "/a/b.png");
  EXPECT_EQ(ui::WithPngEnding("/a/b.jpg"), "/a/b.jpg.png");
}

TEST(Handlers, AnErrorEndsTheHandlerAndIsShown) {
  std::vector<std::string> shown;
  // Capturing must begin before the handler runs, as the error line goes to stderr as well as to
  // the callback. Reading the captured text also ends the capture.
  testing::internal::CaptureStderr();
  const bool ran = ui::RunHandler(
      "Saveto", [] { throw std::runtime_error("disk full"); },
      [&](const std::string& what) { shown.push_back(what); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in Saveto: disk full\n");
  EXPECT_FALSE(ran);
  EXPECT_EQ(shown, (std::vector<std::string>{"disk full"}));
}

}  // namespace
