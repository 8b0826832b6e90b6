/*
 * Prepares a tab's cache for one painting bundle, unpacks the bundle into it and reads what the
 * resulting object dumps say. OpenBundle has to run first: it builds the paths in AnalysisCache
 * and fills the dumps folder that FirstRectTransform and DescribeInvalidBundle then read. The
 * cache folders are the only state, so another OpenBundle with the same cache_root and folder
 * names removes the earlier dumps.
 */
#include "assets/painting_bundle.h"

#include <map>

#include "base/data_error.h"
#include "base/path_text.h"
#include "base/scratch_folder.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

std::string FileNameOf(const std::string& utf8_path) {
  return base::PathToUtf8(base::PathFromUtf8(utf8_path).filename());
}

}  // namespace

std::string DescribeInvalidBundle(const std::string& dumps, const std::string& main_object) {
  // The class of each object dump: its first line.
  std::map<std::string, int> classes;
  // With the error code, a folder that cannot be opened gives an empty loop and the text "no
  // objects" instead of an exception.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(base::PathFromUtf8(dumps), ec)) {
    if (e.path().extension() != ".txt") continue;
    std::string name;
    try {
      name = bundle::ClassLine(e.path());
    } catch (const base::DataError&) {
      continue;  // an unreadable dump is counted as nothing
    }
    if (!name.empty()) ++classes[name];
  }
  classes.erase("AssetBundle");  // every bundle has its bundle info object
  std::string held;
  // The map is sorted, so classes appear by name: three Sprites and one Texture2D read "3 Sprite,
  // 1 Texture2D".
  for (const auto& [name, count] : classes) {
    held += (held.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  std::string line = "This bundle holds " + (held.empty() ? std::string("no objects") : held);
  if (main_object == "0") {
    line += " and names no main object";
  } else {
    // This wording stays when the dump is empty or reading it throws, since a description of a
    // failure must not fail over the main object.
    std::string main_class = "object of no known class";
    try {
      const bundle::Lines dump = bundle::ReadObjectDump(dumps, main_object);
      if (!dump.empty()) main_class = dump.front().substr(0, dump.front().find_first_of("\r\n"));
    } catch (const std::exception&) {
    }
    line += "; its main object is a " + main_class;
  }
  const bool pictures = classes.contains("Texture2D") || classes.contains("Sprite");
  const auto sprites = classes.find("Sprite");
  // More than one Sprite is what tells a face bundle from a texture bundle: one Sprite with one
  // Texture2D falls to the next branch. Any GameObject rules out both.
  if (pictures && !classes.contains("GameObject") && sprites != classes.end() &&
      sprites->second > 1) {
    line += ": it looks like a face bundle (one picture per face). The tab 差分接头 takes it "
            "with 导入差分 - 文件, after its painting bundle is imported there.\n";
  } else if (pictures && !classes.contains("GameObject")) {
    line += ": it looks like a texture bundle (\"_tex\"). Choose the painting bundle, whose "
            "main object is a GameObject with a RectTransform layout (its name is usually this "
            "one's without \"_tex\"); 从贴图包导入 (tab 立绘合并) and 一键导入主立绘 (tab "
            "差分接头) then read its pictures from texture bundles like this one.\n";
  } else {
    line += ". A painting bundle's main object is a GameObject with a RectTransform "
            "layout.\n";
  }
  return line;
}

// Keeps an existing folder and removes only its entries. A missing one is created one level deep,
// so its parent must exist.
void EmptyFolder(const fs::path& folder) {
  if (fs::exists(folder)) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  } else {
    fs::create_directory(folder);
  }
}

base::Result<OpenedBundle> OpenBundle(const bundle::Reader& reader,
                                      const std::string& bundle_path,
                                      const std::string& cache_root,
                                      const std::string& dumps_folder,
                                      const std::string& other_folder, base::LogSink& log) {
  OpenedBundle b;
  AnalysisCache& c = b.cache;
  c.ab_basename = FileNameOf(bundle_path);
  c.dumps_root = cache_root + "/" + dumps_folder;
  c.other_root = cache_root + "/" + other_folder;
  c.dumps = c.dumps_root + "/" + c.ab_basename;
  // All four are checked before the first change below. A cache_root of one relative part, such as
  // "cache", has an empty parent, which is skipped.
  for (const std::string& folder : {base::PathToUtf8(base::PathFromUtf8(cache_root).parent_path()),
                                    cache_root, c.dumps_root, c.other_root}) {
    if (!folder.empty()) base::RefuseLinkedCache(base::PathFromUtf8(folder));
  }
  // Must precede EmptyFolder, which cannot create missing parents.
  fs::create_directories(base::PathFromUtf8(cache_root));
  EmptyFolder(base::PathFromUtf8(c.dumps_root));
  EmptyFolder(base::PathFromUtf8(c.other_root));
  fs::create_directory(base::PathFromUtf8(c.dumps));

  // A bundle that cannot be read is returned as an error value, with the cache folders already
  // emptied.
  if (const base::Result<bundle::Unpacked> unpacked =
          reader.ExtractAssetBundle(bundle_path, c.dumps, log, bundle::kTextAsset);
      !unpacked) {
    return tl::unexpected(unpacked.error());
  }
  b.info = bundle::ReadObjectDump(c.dumps, "1");
  b.main_object = bundle::MainObject(b.info);
  return b;
}

std::string FirstRectTransform(const std::string& dumps, const bundle::Lines& main_object) {
  // References are tried in the order listed, and the search stops at the first match.
  for (const std::string& id : bundle::ComponentReferences(main_object)) {
    if (bundle::ObjectIsClass(dumps, id, "RectTransform")) return id;
  }
  throw base::DataError("the main object has no RectTransform component");
}

}  // namespace assets
