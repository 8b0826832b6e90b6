/*
 * Expands the given paths into one flat list where bundles and problems stand side by side, so an
 * input that names nothing does not stop the others. A folder's files must pass
 * LooksLikePaintingBundle, while a file named directly is taken without a look at its name or
 * content. Both kinds go through one set of canonical paths, which drops repeats.
 */
#include "cli/discover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "base/path_text.h"
#include "unity/archive.h"

namespace cli {

namespace fs = std::filesystem;

bool LooksLikePaintingBundle(const std::string& path) {
  if (base::PathToUtf8(base::PathFromUtf8(path).filename()).find("_tex") != std::string::npos) return false;
  std::ifstream in(base::PathFromUtf8(path), std::ios::binary);
  std::array<uint8_t, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // Only the bytes really read are passed on, so a file shorter than 8 bytes, or one that did not
  // open, gives a shorter span instead of the array's zeros.
  return unity::IsArchive(std::span(head.data(), static_cast<size_t>(in.gcount())));
}

std::vector<FoundBundle> FindBundles(const std::vector<std::string>& inputs) {
  std::vector<FoundBundle> found;
  std::set<fs::path> seen;
  auto add = [&](const std::string& path, bool from_folder) {
    std::error_code ec;
    // Two spellings of one file, such as a/b and a/./b, share this key, while the entry keeps the
    // spelling that came first.
    fs::path key = fs::weakly_canonical(base::PathFromUtf8(path), ec);
    if (ec) key = base::PathFromUtf8(path);
    if (seen.insert(key).second) found.push_back({path, from_folder, ""});
  };
  for (const std::string& input : inputs) {
    std::error_code ec;
    const fs::path input_path = base::PathFromUtf8(input);
    const fs::file_status status = fs::status(input_path, ec);
    if (fs::is_directory(status)) {
      std::vector<std::string> names;
      for (const fs::directory_entry& e : fs::directory_iterator(input_path, ec)) {
        std::error_code file_ec;
        if (e.is_regular_file(file_ec)) names.push_back(base::PathToUtf8(e.path().filename()));
      }
      if (ec) {
        found.push_back({input, false, "cannot list the folder: " + ec.message()});
        continue;
      }
      std::sort(names.begin(), names.end());
      bool any = false;
      for (const std::string& name : names) {
        const std::string path = base::PathToUtf8(input_path / base::PathFromUtf8(name));
        if (!LooksLikePaintingBundle(path)) continue;
        // Set even when add drops the bundle as a repeat, so a folder whose bundles were all named
        // earlier reports no problem.
        any = true;
        add(path, true);
      }
      if (!any) found.push_back({input, false, "no painting bundle in this folder"});
    } else if (fs::exists(status)) {
      add(input, false);
    } else {
      found.push_back({input, false, "no such file or folder"});
    }
  }
  return found;
}

std::string FolderOf(const std::string& file) {
  const fs::path folder = base::PathFromUtf8(file).parent_path();
  return folder.empty() ? "." : base::PathToUtf8(folder);
}

}  // namespace cli
