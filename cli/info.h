// `vren-cli info`: what the analyses find in a bundle, as text or as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

#include "bundle/reader.h"
#include "cli/options.h"

namespace cli {

// What the window's analyses find in `bundle`, read with `reader`, each with a cache
// folder of its own:
//   "bundle": the path as given;
//   "painting": the painting analysis: "texture_bundles" ([{"name", "present"}]),
//     and when it succeeded "layers" (base first: "key", "name", "raw_size",
//     "node_size", "scale" and, but for the base, "paste_point" [x, y] from the
//     merged picture's bottom-left corner) and "margins" ({"left", "top", "right",
//     "bottom"}), else "error" (why it gave up);
//   "face": for a painting with a "face" node: "main_size", "face_size",
//     "face_scale", "paste_point" (before corrections) and "needs_merge";
//   "face_bundle": when the bundle is no painting but a face bundle: "cutting" and
//     "faces" ([{"name", "width", "height", "texture", "texture_width",
//     "texture_height", "format"}], in the order of their numbers);
//   "error": when it is neither, why the painting analysis gave up.
// Sizes and scales are numbers (decimals as the dumps give them, to double
// precision). Throws what the analyses throw where they cannot go on.
nlohmann::ordered_json BundleInfo(const bundle::Reader& reader, const std::string& bundle);

// The same as text for people, but for "error".
std::string InfoText(const nlohmann::ordered_json& info);

// Runs `info`: the JSON (with --json) or the text on `out`. Returns 0 when the bundle
// is a painting or a face bundle, 1 when it is neither, with the reason on `err`.
int RunInfo(const InfoRequest& request, const bundle::Reader& reader, std::ostream& out,
            std::ostream& err);

}  // namespace cli
