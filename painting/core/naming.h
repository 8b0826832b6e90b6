// Texts that the painting tab derives from names: the layer image dialog's filter,
// the output path of the merged picture, the display name of a texture bundle, the
// layer a picture file is named after.
//
// Thread safety: values only; calls may run on several threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace painting {

// The layer image dialog's filter in the toolkit's "description|pattern|..." form:
// "Required Files (P)|P|All Paintings (*.png)|*.png" for the settings' pattern P,
// with every "{name}" anywhere in it replaced by the layer's display name.
std::string LayerFilter(std::string_view pattern, std::string_view display_name);

// Where the merged picture is saved: the painting folder and the bundle's file name
// followed by "_group.png", joined by base::JoinPath.
std::string GroupFileName(std::string_view painting_path, std::string_view bundle_basename);

// The display name of a texture bundle: its dependency name up to the first "_tex"
// (the whole name when it holds none).
std::string TextureDisplayName(std::string_view dependency_name);

// The layer a picture file is for: the first layer whose display name is the file's
// name (no folder) without its ".png" ending. Nothing for any other name.
std::optional<size_t> LayerOfFile(const std::vector<std::string>& display_names,
                                  std::string_view file_name);

// Each layer's picture "<display name>.png" in one folder (paths UTF-8): the layers
// whose file is there, with its path, and those whose file is not, in layer order.
struct FolderPictures {
  std::vector<std::pair<size_t, std::string>> found;
  std::vector<size_t> missing;
};
FolderPictures PicturesInFolder(std::string_view folder,
                                const std::vector<std::string>& display_names);

}  // namespace painting
