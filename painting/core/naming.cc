#include "painting/core/naming.h"

#include "base/join_path.h"

namespace painting {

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

std::string TextureDisplayName(std::string_view dependency_name) {
  return std::string(dependency_name.substr(0, dependency_name.find("_tex")));
}

}  // namespace painting
