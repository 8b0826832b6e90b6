// The window's batch export (文件 > 批量导出) on copies of the demo data: what it
// finds, its progress, the pictures against `vren-cli export` byte for byte, cancel,
// a folder dropped on the window, and the folder button.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_export_dialog.h"
#include "app/startup.h"
#include "app/work_frame.h"
#include "base/path_text.h"
#include "base/run_tool.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "preview/placeholder.h"
#include "preview/preview_view.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Settle;
using testsupport::Str;

class RecordingLauncher : public preview::Launcher {
 public:
  void Start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({program, args});
  }
  std::vector<preview::FileManagerCall> calls;
};

using testsupport::ReadText;

// Every file below `root` by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) {
      files[fs::relative(e.path(), root).generic_string()] = ReadText(e.path());
    }
  }
  return files;
}

// The demo data's folder, made absolute on the first call, which SetUp makes before
// it changes the working folder (on Windows a path such as "/tmp/x" names a folder
// on the working folder's drive).
const fs::path& DemoDir() {
  static const fs::path dir = fs::absolute(VREN_DEMO_DIR);
  return dir;
}

// The demo's painting and face bundles `copies` times over, each copy a folder of
// its own with "painting" and "paintingface" inside, as the game lays them out.
fs::path CopyDemo(const fs::path& root, int copies) {
  for (int i = 0; i < copies; ++i) {
    const fs::path set = root / ("set" + std::to_string(i));
    for (const char* sub : {"painting", "paintingface"}) {
      fs::create_directories(set / sub);
      fs::copy(DemoDir() / sub, set / sub, fs::copy_options::recursive);
    }
  }
  // As the game's files are: older than anything written from them.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) fs::last_write_time(e.path(), past);
  }
  return root;
}

class BatchExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testsupport::BinProgram("WebExtract"))) GTEST_SKIP() << "tools not built";
    if (!fs::exists(DemoDir() / "painting")) GTEST_SKIP() << "demo data not built";
    // Absolute before the working folder changes: on Windows a path without a drive
    // names a folder on the working folder's drive.
    bin_ = fs::absolute(testsupport::BinDir());
    testsupport::PrependPath(bin_);
    work_ = dir_.path() / "run";
    fs::create_directories(work_);
    // The tabs keep their cache in ./cache: in the test's own working folder, not in
    // the one the other test programs run in at the same time.
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
    std::ofstream(work_ / ui::kSettingsFileName)
        << "painting:\n  importFilesPath: " << base::PathToUtf8(dir_.path() / "src" / "painting")
        << "\npaintingface:\n  ApplyCorrection: yes\n";
    state_ = app::PrepareStartup(work_);
    InitImgPre_ = preview::BitmapFromRgb(864, 540, state_.InitImgData);
    frame_ = new app::WorkFrame(
        app::Shell{ui::TabEnv{*state_.PaintingConfigs, *state_.PaintingfaceConfigs, state_.InitImg,
                              InitImgPre_, chooser_, launcher_,
                              app::TabReader(readers_, work_, std::cerr)},
                   state_.configFile, work_});
    frame_->Show();
    Settle();
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    Settle();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
  }

  // Runs vren-cli export on `source` into `output`; its exit status.
  int CliExport(const fs::path& source, const fs::path& output) {
    return base::RunTool(base::PathToUtf8(bin_ / (std::string("vren-cli") + testsupport::kExeSuffix)),
                         {"export", base::PathToUtf8(source), "-o", base::PathToUtf8(output)},
                         [](std::string_view) {});
  }

  // The dialog as 文件 > 批量导出 opens it.
  app::BatchExportDialog& FromMenu() {
    wxMenuBar* bar = frame_->GetMenuBar();
    const int id =
        bar->FindMenuItem(wxString::FromUTF8("文件(&F)"), wxString::FromUTF8("批量导出..."));
    EXPECT_NE(id, wxNOT_FOUND);
    wxCommandEvent menu(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(menu);
    return frame_->ShowBatchExport();
  }

  void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
  }

  // Lets the run go on until it has ended (at most two minutes); `seen` is told
  // each state the dialog shows meanwhile.
  template <class Seen>
  void WaitForEnd(app::BatchExportDialog& d, Seen seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (d.Running() && std::chrono::steady_clock::now() < until) {
      wxYield();
      seen();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(d.Running()) << "the export did not end";
    Settle();
  }

  testsupport::TempDir dir_;
  fs::path work_;
  fs::path old_cwd_;
  fs::path bin_;
  app::StartupState state_;
  wxBitmap InitImgPre_;
  bundle::Readers readers_;
  testsupport::ScriptedChooser chooser_;
  RecordingLauncher launcher_;
  app::WorkFrame* frame_ = nullptr;
};

// The display names of the settings' names file (VRENWindow.ini: exportNames) name the
// pictures as `vren-cli export --names` names them; a names file that cannot be read
// leaves the bundles' names.
TEST_F(BatchExport, DisplayNamesFromTheSettings) {
  const fs::path source = CopyDemo(dir_.path() / "src", 1);
  std::ofstream(work_ / "names.json") << R"({"cedar": "Cedar", "dahlia": "Dahlia"})";
  std::ofstream(work_ / "VRENWindow.ini") << "exportNames=names.json\n";
  app::BatchExportDialog& d = FromMenu();
  d.SetSource(base::PathToUtf8(source));
  d.Start();
  WaitForEnd(d, [] {});
  const fs::path pictures = work_ / "export" / "set0" / "painting";
  EXPECT_TRUE(fs::exists(pictures / "Cedar (cedar).png"));
  EXPECT_TRUE(fs::exists(pictures / "Cedar (cedar)_exp_2.png"));
  EXPECT_TRUE(fs::exists(pictures / "Dahlia (dahlia)_group.png"));
  EXPECT_TRUE(fs::exists(pictures / "elder.png"));

  std::ofstream(work_ / "names.json") << "[not a table";
  std::ostringstream err;
  EXPECT_TRUE(app::ExportNames(work_, err).empty());
  EXPECT_NE(err.str().find("exportNames"), std::string::npos) << err.str();
}

TEST_F(BatchExport, WritesTheSamePicturesAsTheCommandLineWithProgressAndAList) {
  const fs::path source = CopyDemo(dir_.path() / "src", 8);
  app::BatchExportDialog& d = FromMenu();
  EXPECT_TRUE(d.IsShown());
  EXPECT_EQ(Str(d.GetTitle()), "批量导出");
  // The output goes to "export" in the working folder unless told otherwise.
  EXPECT_EQ(fs::path(Str(d.OutputText->GetValue())),
            fs::absolute(work_ / "export").lexically_normal());
  EXPECT_FALSE(d.StartButton->IsEnabled());  // nothing found yet

  // The folder dialog opens where the painting tab imports from, one level up from
  // a folder named "painting".
  chooser_.folder = wxString::FromUTF8(base::PathToUtf8(source));
  Click(d.SourceButton);
  ASSERT_FALSE(chooser_.folders_asked.empty());
  EXPECT_EQ(chooser_.folders_asked.back(),
            "选择源文件夹 | " + base::PathToUtf8(dir_.path() / "src"));
  EXPECT_EQ(Str(d.FoundLabel->GetLabel()), "找到 40 个立绘，其中 16 个有差分包。");
  ASSERT_TRUE(d.StartButton->IsEnabled());

  // Started, the window keeps handling events while the gauge moves and the
  // paintings at work are named.
  bool progress_seen = false, at_work_seen = false;
  Click(d.StartButton);
  EXPECT_TRUE(d.Running());
  EXPECT_FALSE(d.StartButton->IsEnabled());
  EXPECT_TRUE(d.CancelButton->IsEnabled());
  EXPECT_FALSE(d.SourceButton->IsEnabled());
  WaitForEnd(d, [&] {
    const int value = d.ProgressGauge->GetValue();
    if (value > 0 && value < d.ProgressGauge->GetRange()) progress_seen = true;
    if (Str(d.AtWorkLabel->GetLabel()).starts_with("处理中：")) at_work_seen = true;
  });
  EXPECT_TRUE(progress_seen);
  EXPECT_TRUE(at_work_seen);
  EXPECT_EQ(d.ProgressGauge->GetValue(), 40);
  EXPECT_EQ(Str(d.AtWorkLabel->GetLabel()), "空闲中");
  EXPECT_FALSE(d.CancelButton->IsEnabled());
  EXPECT_TRUE(d.StartButton->IsEnabled());

  // The same pictures, byte for byte, as vren-cli export on the same folder.
  const fs::path by_cli = dir_.path() / "by_cli";
  ASSERT_EQ(CliExport(source, by_cli), 0);
  std::map<std::string, std::string> mine = FilesBelow(work_ / "export");
  std::map<std::string, std::string> theirs = FilesBelow(by_cli);
  ASSERT_TRUE(mine.erase(batch::kExportRecord));
  ASSERT_TRUE(theirs.erase(batch::kExportRecord));
  EXPECT_EQ(mine.size(), 8u * 12u);  // per copy: 5 whole pictures, 3 faces of cedar, 4 of elder
  EXPECT_EQ(mine.size(), theirs.size());
  for (const auto& [name, bytes] : theirs) {
    ASSERT_TRUE(mine.contains(name)) << name;
    EXPECT_TRUE(mine.at(name) == bytes) << name << " differs";
  }

  // The list: every painting with its result, and the summary.
  ASSERT_EQ(d.ResultList->GetItemCount(), 40);
  EXPECT_EQ(Str(d.ResultList->GetItemText(0, 1)), "完成");
  std::map<std::string, std::string> details;  // by painting, of its first row
  for (int row = d.ResultList->GetItemCount() - 1; row >= 0; --row) {
    details[Str(d.ResultList->GetItemText(row, 0))] = Str(d.ResultList->GetItemText(row, 2));
  }
  EXPECT_EQ(details["cedar"], "写入 cedar.png 和 3 个差分");
  EXPECT_EQ(details["aurora"], "写入 aurora_group.png");
  EXPECT_TRUE(
      Str(d.SummaryLabel->GetLabel()).starts_with("完成 40，已是最新 0，跳过 0，失败 0，取消 0"))
      << Str(d.SummaryLabel->GetLabel());

  // A second run finds every picture up to date.
  Click(d.StartButton);
  WaitForEnd(d, [] {});
  EXPECT_TRUE(Str(d.SummaryLabel->GetLabel()).starts_with("完成 0，已是最新 40，"))
      << Str(d.SummaryLabel->GetLabel());
  EXPECT_EQ(Str(d.ResultList->GetItemText(0, 1)), "已是最新");

  // 打开文件夹 opens the output folder through the launcher.
  Click(d.OpenFolderButton);
  ASSERT_EQ(launcher_.calls.size(), 1u);
  EXPECT_EQ(launcher_.calls.back(), preview::OpenFolderCall(Str(d.OutputText->GetValue())));
}

TEST_F(BatchExport, CancelFinishesThePaintingsAtWorkAndLeavesNoPartialFile) {
  const fs::path source = CopyDemo(dir_.path() / "src", 8);
  const fs::path by_cli = dir_.path() / "by_cli";
  ASSERT_EQ(CliExport(source, by_cli), 0);
  app::BatchExportDialog& d = FromMenu();
  const fs::path output = dir_.path() / "out";
  d.SetSource(base::PathToUtf8(source));
  d.SetOutput(base::PathToUtf8(output));
  d.Start();
  ASSERT_TRUE(d.Running());
  Click(d.CancelButton);
  EXPECT_FALSE(d.CancelButton->IsEnabled());
  EXPECT_EQ(Str(d.AtWorkLabel->GetLabel()), "正在取消：处理中的立绘完成后停止……");
  WaitForEnd(d, [] {});

  // Whatever was written is whole and the same as the command line's; a cancelled
  // painting has no picture at all.
  size_t cancelled = 0;
  for (size_t i = 0; i < d.Results().size(); ++i) {
    const batch::ItemResult& r = d.Results()[i];
    if (r.state == batch::ItemResult::State::kCancelled) {
      ++cancelled;
      EXPECT_TRUE(r.written.empty());
    } else {
      EXPECT_EQ(r.state, batch::ItemResult::State::kDone) << r.problem.message;
    }
  }
  // With fewer cores than paintings, some were never begun.
  if (std::thread::hardware_concurrency() < d.Plan().items.size()) {
    EXPECT_GT(cancelled, 0u);
  }
  std::map<std::string, std::string> mine = FilesBelow(output);
  mine.erase(batch::kExportRecord);
  const std::map<std::string, std::string> theirs = FilesBelow(by_cli);
  for (const auto& [name, bytes] : mine) {
    ASSERT_TRUE(theirs.contains(name)) << name << " is no picture of the export";
    EXPECT_TRUE(theirs.at(name) == bytes) << name << " is not whole";
  }
  EXPECT_NE(Str(d.SummaryLabel->GetLabel()).find("取消 " + std::to_string(cancelled)),
            std::string::npos)
      << Str(d.SummaryLabel->GetLabel());

  // Closing the dialog during a run cancels it, and it goes once the run has ended.
  d.Start();
  ASSERT_TRUE(d.Running());
  d.Close();
  EXPECT_TRUE(d.IsShown());
  WaitForEnd(d, [] {});
  EXPECT_FALSE(d.IsShown());
}

TEST_F(BatchExport, TheListNamesWhatWasSkippedAndWhatFailedWithTheReasons) {
  const fs::path source = CopyDemo(dir_.path() / "src", 1) / "set0";
  fs::remove(source / "painting" / "aurora_halo_tex");
  fs::copy_file(source / "paintingface" / "cedar", source / "painting" / "stray");
  app::BatchExportDialog& d = FromMenu();
  // A folder typed (without Enter) is counted when 开始 is pressed.
  d.SourceText->SetValue(wxString::FromUTF8(base::PathToUtf8(source)));
  ASSERT_TRUE(d.StartButton->IsEnabled());
  Click(d.StartButton);
  EXPECT_EQ(Str(d.FoundLabel->GetLabel()), "找到 6 个立绘，其中 2 个有差分包。");
  WaitForEnd(d, [] {});
  // Done first, then skipped, then failed, each with why.
  std::vector<std::string> rows;
  for (int row = 0; row < d.ResultList->GetItemCount(); ++row) {
    rows.push_back(Str(d.ResultList->GetItemText(row, 0)) + " | " +
                   Str(d.ResultList->GetItemText(row, 1)) + " | " +
                   Str(d.ResultList->GetItemText(row, 2)));
  }
  ASSERT_EQ(rows.size(), 6u);
  // A face bundle among the paintings: what it holds, and where it belongs.
  EXPECT_TRUE(rows[4].starts_with("stray | 跳过 | not a painting bundle: ")) << rows[4];
  EXPECT_NE(rows[4].find("it looks like a face bundle"), std::string::npos) << rows[4];
  EXPECT_EQ(rows[5], "aurora | 失败 | texture bundles missing: aurora_halo_tex");
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NE(rows[i].find(" | 完成 | 写入 "), std::string::npos) << rows[i];
  EXPECT_TRUE(
      Str(d.SummaryLabel->GetLabel()).starts_with("完成 4，已是最新 0，跳过 1，失败 1，取消 0"))
      << Str(d.SummaryLabel->GetLabel());
}

TEST_F(BatchExport, AFolderDroppedOnEitherTabIsTheSource) {
  const fs::path source = CopyDemo(dir_.path() / "src", 1);
  // On the face tab's preview: the folder is no main painting.
  testsupport::DropOn(frame_->PaintingfacePanel->PreviewPanel, {source / "set0"});
  app::BatchExportDialog& d = frame_->ShowBatchExport();
  EXPECT_TRUE(d.IsShown());
  EXPECT_EQ(fs::path(Str(d.SourceText->GetValue())), source / "set0");
  EXPECT_EQ(Str(d.FoundLabel->GetLabel()), "找到 5 个立绘，其中 2 个有差分包。");
  EXPECT_EQ(Str(frame_->PaintingfacePanel->ProcessInfo->GetValue()).find("ERROR"),
            std::string::npos);

  // On the painting tab, a folder beside a bundle: the bundle is imported, the
  // folder taken for the batch export; a folder without paintings says so.
  const fs::path empty = dir_.path() / "empty";
  fs::create_directories(empty);
  testsupport::DropOn(frame_->PaintingPanel, {empty, source / "set0" / "painting" / "aurora"});
  EXPECT_EQ(fs::path(Str(d.SourceText->GetValue())), empty);
  EXPECT_NE(Str(d.FoundLabel->GetLabel()).find("no painting bundle in this folder"),
            std::string::npos)
      << Str(d.FoundLabel->GetLabel());
  EXPECT_FALSE(d.StartButton->IsEnabled());
  EXPECT_TRUE(frame_->PaintingPanel->Sub_Painting->IsEnabled())
      << Str(frame_->PaintingPanel->ProcessInfo->GetValue());

  // On the dialog itself.
  testsupport::DropOn(&d, {source});
  EXPECT_EQ(fs::path(Str(d.SourceText->GetValue())), source);
  EXPECT_TRUE(d.StartButton->IsEnabled());

  // In the other language the dialog says the same in it, its last run too.
  d.Start();
  WaitForEnd(d, [] {});
  const auto language = [&](const char* menu, const char* name) {
    const int id = frame_->GetMenuBar()->FindMenuItem(wxString::FromUTF8(menu),
                                                      wxString::FromUTF8(name));
    ASSERT_NE(id, wxNOT_FOUND) << name;
    wxCommandEvent choose(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(choose);
  };
  language("语言(&L)", "English");
  EXPECT_EQ(Str(d.GetTitle()), "Batch export");
  EXPECT_EQ(Str(d.FoundLabel->GetLabel()), "5 paintings found, 2 of them with a face bundle.");
  EXPECT_EQ(Str(d.StartButton->GetLabel()), "Start");
  EXPECT_TRUE(Str(d.SummaryLabel->GetLabel()).starts_with("5 done, 0 up to date, 0 skipped, "))
      << Str(d.SummaryLabel->GetLabel());
  EXPECT_EQ(Str(d.ResultList->GetItemText(0, 1)), "done");
  EXPECT_EQ(Str(d.AtWorkLabel->GetLabel()), "Idle");
  language("&Language", "中文");
  EXPECT_EQ(Str(d.GetTitle()), "批量导出");
}

}  // namespace
