/*
 * Builds the names and paths of the painting tab and matches picture files to layers. LayerOfFile
 * and PicturesInFolder apply one rule, display name plus ".png", from opposite ends: the first
 * goes from a file name to its layer, the second from each layer to its file. No state is kept
 * between calls.
 */
#include "painting/core/naming.h"

#include <filesystem>

#include "base/join_path.h"
#include "base/path_text.h"

namespace painting {

// Pattern "{name}.png" with display name "ab" gives "Required Files (ab.png)|ab.png|All Paintings
// (*.png)|*.png".
std::string LayerFilter(std::string_view pattern, std::string_view display_name) {
  std::string text = "Required Files (";
  text.append(pattern).append(")|").append(pattern).append("|All Paintings (*.png)|*.png");
  // Replace left to right on the built text; a display name that itself holds
  // "{name}" is not replaced again.
  static constexpr std::string_view kKey = "{name}";
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(kKey, from)) != std::string::npos; from = at + kKey.size()) {
    out.append(text, from, at - from).append(display_name);
  }
  out.append(text, from);
  return out;
}

std::string GroupFileName(std::string_view painting_path, std::string_view bundle_basename) {
  return base::JoinPath(painting_path, std::string(bundle_basename) + "_group.png");
}

// Without "_tex", find returns npos and substr then takes the whole name; "ab_tex_1" gives "ab".
std::string TextureDisplayName(std::string_view dependency_name) {
  return std::string(dependency_name.substr(0, dependency_name.find("_tex")));
}

}  // namespace painting

namespace painting {

std::optional<size_t> LayerOfFile(const std::vector<std::string>& display_names,
                                  std::string_view file_name) {
  const std::string name = base::PathToUtf8(base::PathFromUtf8(file_name).filename());
  static constexpr std::string_view kPng = ".png";
  // The comparison is case-sensitive, so "ab.PNG" names no layer.
  if (!name.ends_with(kPng)) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - kPng.size());
  for (size_t i = 0; i < display_names.size(); ++i) {
    if (display_names[i] == stem) return i;
  }
  return std::nullopt;
}

FolderPictures PicturesInFolder(std::string_view folder,
                                const std::vector<std::string>& display_names) {
  FolderPictures result;
  for (size_t i = 0; i < display_names.size(); ++i) {
    const std::string path = base::JoinPath(folder, display_names[i] + ".png");
    // With an error code the lookup does not throw: a file that cannot be queried is listed as
    // missing, as is a folder of that name.
    std::error_code ec;
    if (std::filesystem::is_regular_file(base::PathFromUtf8(path), ec)) {
      result.found.emplace_back(i, path);
    } else {
      result.missing.push_back(i);
    }
  }
  return result;
}

}  // namespace painting
