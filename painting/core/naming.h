// Texts that the painting tab derives from names: the layer image dialog's filter,
// the output path of the merged picture, the display name of a texture bundle.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace painting
