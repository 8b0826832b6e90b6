// Every text that the window shows a user, in each of its two languages: labels,
// menu items, buttons, tooltips, questions and messages with their buttons, file
// dialog titles and filter descriptions, the About box. The log lines are not here:
// they stay English, whatever the language.
//
// The language is one for the whole window; it is chosen, read and changed on the
// GUI thread only. Chinese is the language until SetLanguage says otherwise.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui {

// Keeps one table of window texts in which each row pairs a key with its Chinese and its English
// wording. The macro list is the single source: expanded once here it yields the Text keys, and
// AllTexts hands out the same rows with both wordings. Say goes from a key and a language to a
// finished string, taking the language from its caller or from the one setting that SetLanguage
// changes. InCurrentLanguage and LocalFilter go the other way: they start from English wording and
// swap in the current language, so for them the exact English text serves as the lookup key.
enum class Language { kChinese, kEnglish };

// X(key, Chinese, English). A text may hold {1} to {9}, replaced by Say's arguments
// in order of their numbers.
#define VREN_WINDOW_TEXTS(X)                                                                   \
  /* The main window and its menus. */                                                        \
  X(kWindowTitle, "操作面板", "Control panel")                                                \
  X(kTabPainting, "立绘合并", "Painting merge")                                               \
  X(kTabFace, "差分接头", "Face splicing")                                                    \
  X(kMenuFile, "文件(&F)", "&File")                                                           \
  X(kMenuImport, "导入文件...", "&Import file...")                                            \
  X(kMenuSave, "保存", "&Save")                                                               \
  X(kMenuSaveAs, "另存为...", "Save &as...")                                                  \
  X(kMenuSaveMainPainting, "保存主立绘", "Save &main painting")                              \
  X(kMenuOpenFolder, "打开文件夹", "&Open folder")                                            \
  X(kMenuBatchExport, "批量导出...", "&Batch export...")                                      \
  X(kMenuRecent, "最近打开", "&Recent bundles")                                               \
  X(kMenuRecentNone, "(无)", "(none)")                                                        \
  X(kMenuQuit, "退出", "&Quit")                                                               \
  X(kMenuEdit, "编辑(&E)", "&Edit")                                                           \
  X(kMenuCopy, "复制图片", "&Copy picture")                                                   \
  X(kMenuView, "视图(&V)", "&View")                                                           \
  X(kMenuFit, "适合窗口", "&Fit to window")                                                   \
  X(kMenuActualSize, "实际大小 (100 %)", "&Actual size (100 %)")                              \
  X(kMenuZoomIn, "放大", "Zoom &in")                                                          \
  X(kMenuZoomOut, "缩小", "Zoom &out")                                                        \
  X(kMenuLanguage, "语言(&L)", "&Language")                                                   \
  X(kMenuHelp, "帮助(&H)", "&Help")                                                           \
  X(kMenuAbout, "关于", "&About")                                                             \
  X(kAboutTitle, "关于 vren", "About vren")                                                   \
  X(kAboutSummary, "vren {1}\n\n为 Unity 立绘资源包合并图层、拼接差分表情。",                 \
    "vren {1}\n\nPainting merge and face splicing for Unity painting bundles.")              \
  X(kAboutGuide, "使用说明：{1}", "The guide: {1}")                                           \
  X(kAboutCommandLine, "vren --help 列出命令行的选项。", "vren --help lists the command-line options.") \
  X(kZoomStatus, "缩放：{1} %", "Zoom: {1} %")                                                \
  X(kNothingToCopy, "这一页还没有可复制的图片。", "There is no picture on this tab to copy yet.") \
  X(kClipboardBusy, "剪贴板无法打开，图片没有复制。",                                         \
    "The clipboard cannot be opened; the picture was not copied.")                            \
  X(kAskCloseHalfLoaded,                                                                       \
    "{1} 的 {3} 个图层中已有 {2} 个有立绘，合并图片还不完整。\n仍要关闭窗口并放弃它们吗？",   \
    "{2} of the {3} layers of {1} have a picture; the merged picture is not complete.\n"      \
    "Close the window and drop them?")                                                         \
  X(kAskImportHalfLoaded,                                                                      \
    "{1} 的 {3} 个图层中已有 {2} 个有立绘，合并图片还不完整。\n仍要导入 {4} 并放弃它们吗？",   \
    "{2} of the {3} layers of {1} have a picture; the merged picture is not complete.\n"      \
    "Import {4} and drop them?")                                                               \
  X(kAskCloseUnsavedMerge, "{1} 的合并图片还没有保存。\n仍要关闭窗口并放弃它吗？",             \
    "The merged picture of {1} is not saved.\nClose the window and drop it?")                 \
  X(kAskImportUnsavedMerge, "{1} 的合并图片还没有保存。\n仍要导入 {2} 并放弃它吗？",           \
    "The merged picture of {1} is not saved.\nImport {2} and drop it?")                       \
  X(kAskCloseUnsavedFaces, "{1} 的差分接头自上次保存后有改动，还没有保存。\n仍要关闭窗口并放弃它吗？", \
    "The face work on {1} has changed since it was last saved.\nClose the window and drop it?") \
  X(kAskImportUnsavedFaces, "{1} 的差分接头自上次保存后有改动，还没有保存。\n仍要导入 {2} 并放弃它吗？", \
    "The face work on {1} has changed since it was last saved.\nImport {2} and drop it?")     \
  /* Both tabs. */                                                                             \
  X(kImportButton, "导入文件", "Import file")                                                 \
  X(kCurrentTask, "当前任务:", "Current task:")                                               \
  X(kIdle, "空闲中", "Idle")                                                                  \
  X(kLogPage, "处理日志", "Log")                                                              \
  X(kPreviewPageZoom, "预览 ({1} %)", "Preview ({1} %)")                                     \
  X(kSaveButton, "保存", "Save")                                                              \
  X(kOpenFolderButton, "打开文件夹", "Open folder")                                           \
  X(kNotAvailable, "N/A", "N/A")                                                              \
  X(kDialogImport, "导入文件", "Import a painting bundle")                                    \
  X(kDialogPainting, "导入立绘", "Import a painting")                                         \
  X(kDialogSaveAs, "另存为", "Save as")                                                       \
  X(kFilterPng, "PNG 图片 (*.png)", "PNG pictures (*.png)")                                   \
  X(kFilterRequired, "所需文件", "Required Files")                                            \
  X(kFilterAllPaintings, "全部立绘", "All Paintings")                                         \
  X(kFilterAllFaces, "全部差分", "All Paintingface")                                          \
  X(kFilterAllFiles, "全部文件", "All Files")                                                 \
  X(kDialogTitle, "操作面板", "Control panel")                                                \
  X(kYes, "是", "Yes")                                                                        \
  X(kNo, "否", "No")                                                                          \
  X(kOk, "确定", "OK")                                                                        \
  X(kAskReplaceFile, "{1} 已经存在。\n要替换它吗？", "{1} already exists.\nReplace it?")       \
  X(kAskReplaceFiles, "{2} 个文件中有 {1} 个已经存在：\n{3}要替换它们吗？",                   \
    "{1} of the {2} files already exist:\n{3}Replace them?")                                  \
  X(kSizeIs, "图片 {1} 的大小是 {2}", "The picture {1} is {2}")                                \
  X(kPictureOfMainPainting, "（主立绘）", "of the main painting")                             \
  X(kSizeExpects, "，但{1}要求 {2}", ", but {1} expects {2}")                                  \
  X(kSizeLarge, "，比立绘通常的大小（每边 {1} 像素、{2} MiB）更大，每份要占 {3} MiB",          \
    ", which is larger than paintings are ({1} pixels a side, {2} MiB) and takes {3} MiB for each copy") \
  X(kSizeLargeToo, "；它比立绘通常的大小（每边 {1} 像素、{2} MiB）更大，每份要占 {3} MiB",     \
    "; it is larger than paintings are ({1} pixels a side, {2} MiB) and takes {3} MiB for each copy") \
  X(kSizeEnd, "。", ".")                                                                      \
  X(kUseAnyway, "仍要使用它吗？", "Use it anyway?")                                            \
  X(kErrorBox, "{1}：\n{2}", "{1}: {2}")                                                      \
  X(kCannotSave, "无法保存 {1}：{2}（同名的旧文件保留不变）",                                 \
    "Cannot save {1}: {2} (an older file of that name is kept)")                              \
  X(kNoFileManager, "无法打开文件管理器，请自己打开这个文件夹（路径可以复制）：",             \
    "The file manager cannot be started. Open this folder yourself (the path can be copied):") \
  X(kWrongBundleTitle, "这不是能在这里导入的文件", "This file cannot be imported here")       \
  X(kWrongPicture,                                                                             \
    "{1} 是一张图片，不是立绘资源包。\n{2}",                                                  \
    "{1} is a picture, not a painting bundle.\n{2}")                                           \
  X(kWrongFolder, "{1} 是一个文件夹，不是立绘资源包。请选择文件夹里的立绘资源包。",             \
    "{1} is a folder, not a painting bundle. Choose the painting bundle inside it.")          \
  X(kWrongNotUnity, "{1} 不是 Unity 资源包（文件开头不是 UnityFS）。请选择游戏的立绘资源包。",   \
    "{1} is not a Unity bundle (it does not begin with UnityFS). Choose one of the game's painting bundles.") \
  X(kWrongTexture,                                                                             \
    "{1} 是一个贴图包（名字带 \"_tex\"），其中是某个图层的图片。\n请导入同一文件夹中不带 \"_tex\" 的立绘资源包；它的贴图包由「从贴图包导入」读取。", \
    "{1} is a texture bundle (its name holds \"_tex\"): it holds the picture of one layer.\n" \
    "Import the painting bundle of the same name without \"_tex\" from that folder; its texture bundles are read by \"From bundles\".") \
  X(kWrongFaceBundle,                                                                          \
    "{1} 是差分表情包（每个差分一张图片）。\n请先在「差分接头」页导入它的立绘资源包，再用「导入差分 - 文件」载入它。", \
    "{1} is a face bundle (one picture per face).\n"                                          \
    "Import its painting bundle on the tab \"Face splicing\" first, then load it with \"Faces: bundle\".") \
  X(kWrongOther,                                                                               \
    "{1} 是 Unity 资源包，但不是立绘资源包（其中没有立绘的布局）。\n差分表情包请用「差分接头」页的「导入差分 - 文件」导入。", \
    "{1} is a Unity bundle, but not a painting bundle (it holds no painting layout).\n"       \
    "A face bundle is loaded with \"Faces: bundle\" on the tab \"Face splicing\".")     \
  X(kWrongNoFace,                                                                              \
    "{1} 是立绘资源包，但没有 \"face\" 节点，不能拼接差分。\n有图层的立绘请在「立绘合并」页合并。", \
    "{1} is a painting bundle without a \"face\" node, so no faces go onto it.\n"             \
    "A painting of layers is merged on the tab \"Painting merge\".")                          \
  X(kPictureHintPainting, "图层的图片请用「添加立绘」载入，或拖到这一页上。",                   \
    "Load the pictures of the layers with \"Add picture\", or drop them on this tab.")        \
  X(kPictureHintFace, "主立绘请用「导入主立绘」载入，或拖到预览上。",                           \
    "Load the main painting with \"Import painting\", or drop it on the preview.")           \
  /* Failures, as the box names them (the log keeps the English). */                          \
  X(kFailImport, "导入失败", "Import failed")                                                 \
  X(kFailPicture, "无法使用这张图片", "The picture cannot be used")                           \
  X(kFailFromBundles, "从贴图包导入失败", "Loading from the texture bundles failed")          \
  X(kFailFolder, "从文件夹添加失败", "Loading from the folder failed")                        \
  X(kFailSelectLayer, "选择图层失败", "Selecting the layer failed")                           \
  X(kFailSave, "保存失败", "Save failed")                                                     \
  X(kFailFileManager, "无法打开文件管理器", "Cannot open the file manager")                   \
  X(kFailDrop, "无法使用拖入的文件", "Dropped files cannot be used")                          \
  X(kFailMainPainting, "无法使用主立绘", "Main painting cannot be used")                      \
  X(kFailFaceBundle, "无法使用差分文件", "Face bundle cannot be used")                        \
  X(kFailFaceImage, "无法使用差分图片", "Face image cannot be used")                          \
  X(kFailShowFace, "显示差分失败", "Showing the face failed")                                 \
  X(kFailCorrection, "补正失败", "Correction failed")                                         \
  X(kFailCopy, "复制图片失败", "Copying the picture failed")                                  \
  X(kDropLayersFirst, "请先导入立绘资源包，再拖入它的图层图片。",                              \
    "import a painting bundle first, then drop the pictures of its layers")                   \
  X(kDropMainOnPreview, "请把主立绘拖到预览上；差分请用它们的按钮载入。",                      \
    "drop the main painting on the preview, or load faces with their buttons")                \
  X(kDropBundleFirst, "请先导入立绘资源包，再拖入它的主立绘。",                                \
    "import a painting bundle first, then drop its main painting")                            \
  /* The painting tab. */                                                                      \
  X(kBoxPaintingFiles, "文件处理", "Files")                                                   \
  X(kDependencyPage, "依赖项列表", "Dependencies")                                            \
  X(kBoxLayers, "立绘导入", "Layer pictures")                                                 \
  X(kAddPainting, "添加立绘", "Add picture")                                                  \
  X(kAddFromFolder, "从文件夹添加", "From folder")                                        \
  X(kTipAddFromFolder, "载入一个文件夹中所有名为 <图层名>.png 的图层图片",                      \
    "Load every layer whose <layer name>.png lies in one folder")                             \
  X(kFromBundles, "从贴图包导入", "From bundles")                                     \
  X(kTipFromBundles, "从每个图层的贴图包中直接取出它的图片",                                   \
    "Take each layer's picture straight out of its texture bundle")                           \
  X(kTargetName, "目标名称:", "Target layer:")                                                \
  X(kDialogFolder, "从文件夹添加", "Add the layers' pictures from a folder")                  \
  X(kAskReplaceFromBundles, "{1} 个图层已有立绘。是否用贴图包中的立绘替换它们？",            \
    "{1} layer(s) already have a picture. Replace them with the pictures from the texture bundles?") \
  X(kTargetLayer, "图层“{1}”", "the layer \"{1}\"")                                           \
  /* The face tab. */                                                                          \
  X(kBoxFaceFiles, "文件分析/计算", "Analysis")                                               \
  X(kNeedsMerging, "需要合并:", "Needs merging:")                                             \
  X(kNeeded, "需要", "Yes")                                                                   \
  X(kNotNeeded, "不需要", "No")                                                               \
  X(kMainFromBundle, "一键导入主立绘", "Painting in one click")                          \
  X(kTipMainFromBundle, "不用对话框直接取出主立绘：来自它的贴图包，或来自「立绘合并」页的合并图片", \
    "Take the main painting without a dialog: from its texture bundle, or the merged picture of the tab \"Painting merge\"") \
  X(kGeneralCorrection, "一般补正", "General correction")                                     \
  X(kMergeCorrection, "合并补正", "Merge correction")                                         \
  X(kExtraCorrection, "额外补正:", "Extra correction:")                                       \
  X(kTipGeneralCorrection, "把差分向右、向上各移 1 像素。设置中的 ApplyCorrection 为 true 时，每次导入后自动勾选。", \
    "Moves the face 1 pixel right and 1 pixel up. Ticked after each import when the settings' ApplyCorrection is true.") \
  X(kTipMergeCorrection, "把差分再向右、向上各移 1 像素。",                                    \
    "Moves the face 1 more pixel right and 1 more pixel up.")                                 \
  X(kTipExtraCorrection, "按旁边的两个数字移动差分：向右 X 像素、向上 Y 像素（负数：向左、向下）。", \
    "Moves the face by the two numbers beside it: X pixels right and Y pixels up (negative numbers: left and down).") \
  X(kCorrectionPage, "坐标微调", "Fine-tuning")                                               \
  X(kBoxFaces, "差分表情导入", "Faces")                                                       \
  X(kImportMain, "导入主立绘", "Import painting")                                             \
  X(kImportFaceFile, "导入差分 - 文件", "Faces: bundle")                                \
  X(kImportFacePicture, "导入差分 - 图片", "Faces: picture")                          \
  X(kFaceListPage, "差分列表", "Faces")                                                       \
  X(kSaveAll, "全部保存", "Save all")                                                         \
  X(kTipSaveAll, "把每个差分保存为 <资源包>_exp_<差分>.png", "Save every face as <bundle>_exp_<face>.png") \
  X(kDialogFacePicture, "导入差分表情", "Import a face picture")                              \
  X(kDialogFaceFile, "导入差分表情文件", "Import a face bundle")                              \
  X(kAskReplaceFaces, "差分表情包的 {1} 个差分将被 {2} 替换。\n要替换它们吗？",                 \
    "The {1} faces of the face bundle will be replaced by {2}.\nReplace them?")               \
  X(kTargetMainNode, "{1} 的主节点", "the main node of {1}")                                  \
  X(kTargetFaceNode, "{1} 的 face 节点", "the face node of {1}")                             \
  /* The batch export (文件 > 批量导出). */                                                    \
  X(kBatchTitle, "批量导出", "Batch export")                                                  \
  X(kBatchSource, "源文件夹（AssetBundles 或放立绘包的文件夹）：",                             \
    "Source folder (AssetBundles or a folder of painting bundles):")                          \
  X(kBatchOutput, "输出文件夹：", "Output folder:")                                           \
  X(kBatchChoose, "选择...", "Choose...")                                                     \
  X(kBatchChooseSource, "选择源文件夹", "Choose the source folder")                           \
  X(kBatchChooseOutput, "选择输出文件夹", "Choose the output folder")                         \
  X(kBatchNoSource, "请选择源文件夹，或把文件夹拖到窗口上。",                                 \
    "Choose the source folder, or drop a folder on the window.")                              \
  X(kBatchFound, "找到 {1} 个立绘，其中 {2} 个有差分包。",                                    \
    "{1} paintings found, {2} of them with a face bundle.")                                   \
  X(kBatchStart, "开始", "Start")                                                             \
  X(kBatchCancel, "取消", "Cancel")                                                           \
  X(kBatchCancelling, "正在取消：处理中的立绘完成后停止……",                                   \
    "Cancelling: stopping once the paintings at work are finished...")                        \
  X(kBatchAtWork, "处理中：{1}", "At work: {1}")                                              \
  X(kBatchTimeLeft, "剩余时间：约 {1} 分 {2} 秒", "Time left: about {1} min {2} s")           \
  X(kBatchTimeUnknown, "剩余时间：计算中", "Time left: working it out")                       \
  X(kBatchColumnPainting, "立绘", "Painting")                                                 \
  X(kBatchColumnResult, "结果", "Result")                                                     \
  X(kBatchColumnDetails, "说明", "Details")                                                   \
  X(kBatchDone, "完成", "done")                                                               \
  X(kBatchUpToDate, "已是最新", "up to date")                                                 \
  X(kBatchSkipped, "跳过", "skipped")                                                         \
  X(kBatchFailed, "失败", "failed")                                                           \
  X(kBatchCancelled, "已取消", "cancelled")                                                   \
  X(kBatchSummary, "完成 {1}，已是最新 {2}，跳过 {3}，失败 {4}，取消 {5}（用时 {6} 秒）",     \
    "{1} done, {2} up to date, {3} skipped, {4} failed, {5} cancelled ({6} s)")               \
  X(kBatchWrote, "写入 {1}", "wrote {1}")                                                     \
  X(kBatchWroteFaces, "写入 {1} 和 {2} 个差分", "wrote {1} and {2} faces")                    \
  X(kBatchFaceSkipped, "；跳过差分 {1}", "; face skipped: {1}")                               \
  X(kBatchClose, "关闭", "Close")

// The helper macro drops both wordings and leaves the key with a comma, so X(kYes, "是", "Yes")
// becomes `kYes,`. Values follow the list: kWindowTitle is 0, kTabPainting 1, kTabFace 2. A row
// put in the middle shifts all later values, so the numbers are no good for storing. The helper
// takes exactly three arguments and a key may occur once, so a row lacking a wording or a repeated
// key does not compile. Notes inside the list must use the block form: with the backslash joining
// lines, a double-slash note would swallow all rows after it.
enum class Text {
#define VREN_TEXT_KEY(key, zh, en) key,
  VREN_WINDOW_TEXTS(VREN_TEXT_KEY)
#undef VREN_TEXT_KEY
};

// One row of the table.
struct TextEntry {
  // Rows stand in the order of Text and the keys count up from 0, so a key's value is also its
  // row's index: kTabFace is 2 and has row 2. Giving a key an explicit value would break that
  // match. The three pointers beside the key own nothing, so what they point to must outlive the
  // table, as string literals do. The key is unique but the English wording is not: kNeeded and
  // kYes both read "Yes", with 需要 and 是 as their Chinese, so a search by English wording cannot
  // tell those two apart.
  Text key;
  const char* name;  // the key's name, for messages about the table
  const char* chinese;
  const char* english;
};

// The whole table, in the order of Text.
std::span<const TextEntry> AllTexts();

// A language's name in its own words, as the menu 语言 lists it ("中文", "English").
const char* LanguageName(Language language);

// The Say without a language parameter, InCurrentLanguage and LocalFilter depend on this value.
// They return finished strings, so a label already filled keeps its old wording after SetLanguage;
// whoever switches the language has to ask for the visible texts again and set them anew. Work on
// another thread must not call this: take the value on the GUI thread, pass it along, and use the
// Say that is given a language. For instance, a string made by Say(Text::kYes) before any
// SetLanguage is "是", and it stays "是" after a switch to kEnglish.
Language CurrentLanguage();
void SetLanguage(Language language);
// The settings' word for a language ("zh", "en") and back; nothing for another word.
const char* LanguageCode(Language language);
// The result is optional because kChinese is an ordinary value, so returning it for an unknown
// word would hide that the word was not understood. "zh" gives kChinese, "en" gives kEnglish, and
// a word such as "fr" gives an empty optional, which the caller must test, or replace with a
// default through value_or, before using it. The words are those of LanguageCode, not the menu
// names of LanguageName: "English" is no code. A further language needs its own word in both
// directions, besides an enumerator, a wording in each row of the list and a field in TextEntry.
std::optional<Language> LanguageFromCode(std::string_view code);

// The text of `key` in `language` (UTF-8), with {1}, {2}, ... replaced by `args`.
std::string Say(Text key, Language language, std::initializer_list<std::string> args = {});
// The same in the current language.
std::string Say(Text key, std::initializer_list<std::string> args = {});
// The text of `key` in English, as the log and standard error give it.
std::string English(Text key, std::initializer_list<std::string> args = {});
// `text` in the current language when it is the English text of a key without
// arguments (an error thrown with such a text); otherwise `text` unchanged.
std::string InCurrentLanguage(const std::string& text);

// A file dialog filter in the toolkit's "description|pattern|..." form with the
// descriptions in the current language: "Required Files", "All Paintings", "All
// Paintingface" and "All Files" at the start of a description are replaced; the
// patterns stay as they are.
std::string LocalFilter(const std::string& filter);

}  // namespace ui
