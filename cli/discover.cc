/*
 * Turns the paths of a command line into a list of bundles, reading at most the first eight bytes
 * of a file. FindBundles takes each input in turn: a folder is listed, sorted and sifted by name
 * and by first bytes, while a named regular file is taken as it is. What cannot be used stays in
 * the list as an entry with its problem, so the caller can report it.
 */
#include "cli/discover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/file_io.h"
#include "base/path_text.h"
#include "unity/archive.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

bool IsTextureBundleName(const std::string& path) {
  return base::PathToUtf8(base::PathFromUtf8(path).filename()).find("_tex") != std::string::npos;
}

// Whether the file begins as a UnityFS bundle; nothing when it cannot be read,
// after writing why to `problem`.
std::optional<bool> BeginsAsBundle(const std::string& path, std::string& problem) {
  try {
    // Checked before opening, since opening a pipe for reading could wait for a writer.
    base::RequireRegularFile(base::PathFromUtf8(path));
  } catch (const base::IoError& e) {
    problem = e.what();
    return std::nullopt;
  }
  // Cleared so that an older error is not reported for this file; when the stream leaves it at 0,
  // EIO stands in.
  errno = 0;
  std::ifstream in(base::PathFromUtf8(path), std::ios::binary);
  if (!in) {
    problem = "cannot read '" + path + "': " + std::strerror(errno ? errno : EIO);
    return std::nullopt;
  }
  std::array<uint8_t, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (in.bad()) {
    problem = "cannot read '" + path + "'";
    return std::nullopt;
  }
  // A file shorter than eight bytes ends the read early without setting bad(), so only the bytes
  // read are judged.
  return unity::IsArchive(std::span(head.data(), static_cast<size_t>(in.gcount())));
}

}  // namespace

std::vector<FoundBundle> FindBundles(const std::vector<std::string>& inputs) {
  std::vector<FoundBundle> found;
  std::set<fs::path> seen;
  // The canonical path only serves to spot duplicates: "a/../b" and "b" share one key, and the
  // entry keeps the spelling that came first.
  auto add = [&](const std::string& path, bool from_folder) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(base::PathFromUtf8(path), ec);
    if (ec) key = base::PathFromUtf8(path);
    if (seen.insert(key).second) found.push_back({path, from_folder, ""});
  };
  for (const std::string& input : inputs) {
    std::error_code ec;
    const fs::path input_path = base::PathFromUtf8(input);
    const fs::file_status status = fs::status(input_path, ec);
    if (fs::is_directory(status)) {
      // Every entry but the sub-folders (not searched) and texture bundles: a file that
      // cannot be read, a pipe, a device or a link to nothing is listed as failed.
      std::vector<std::string> names;
      for (const fs::directory_entry& e : fs::directory_iterator(input_path, ec)) {
        std::error_code file_ec;
        // When the type cannot be told, is_directory gives false and the entry stays, to be judged
        // by BeginsAsBundle.
        if (!e.is_directory(file_ec)) names.push_back(base::PathToUtf8(e.path().filename()));
      }
      // A folder that cannot be opened yields the end iterator, so the loop above ran no times and
      // `ec` holds the reason.
      if (ec) {
        found.push_back({input, false, "cannot list the folder: " + ec.message()});
        continue;
      }
      std::sort(names.begin(), names.end());
      bool any = false;
      for (const std::string& name : names) {
        const std::string path = base::PathToUtf8(input_path / base::PathFromUtf8(name));
        if (IsTextureBundleName(path)) continue;
        std::string problem;
        const std::optional<bool> bundle = BeginsAsBundle(path, problem);
        // An empty optional does not equal false, so an unreadable file passes on to be listed
        // with its problem.
        if (bundle == false) continue;
        any = true;
        if (bundle) {
          add(path, true);
        } else {
          found.push_back({path, false, problem});
        }
      }
      if (!any) found.push_back({input, false, "no painting bundle in this folder"});
    } else if (fs::exists(status)) {
      if (fs::is_regular_file(status)) {
        add(input, false);
      } else {
        std::string problem;
        // Called only for the reason it writes; the answer is not needed.
        BeginsAsBundle(input, problem);
        found.push_back({input, false, problem});
      }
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
