/*
 * Tells what a bundle holds, as JSON or as text. BundleInfo tries the bundle as a painting first,
 * adding its face node if it has one, and only then as a face bundle; the result is one Json
 * object whose sections are there only when they apply. InfoText builds the text from that same
 * object, so a key renamed or dropped in one of the gathering functions must be changed there too.
 * RunInfo picks the form and derives the exit status from a top-level "error".
 */
#include "cli/info.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "bundle/dump.h"
#include "bundle/texture2d.h"
#include "cli/scratch.h"
#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "layout/rect_transform.h"
#include "painting/core/analysis.h"
#include "texture/texture.h"

namespace cli {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Keeps the texture bundles the analysis reports on its way, so that PaintingInfo can list them
// even when the analysis then fails, as it does when one of them is missing.
class KeepDependencies final : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>& d) override {
    dependencies = d;
  }
  std::vector<painting::Dependency> dependencies;
};

// OpenFaceBundle wants an observer; FaceBundleInfo takes all it needs from the returned value, so
// each call is dropped.
class IgnoreFaces final : public face::FaceImportObserver {
 public:
  void DumpFolder(const std::string&) override {}
  void FaceNames(const std::vector<std::string>&) override {}
  void FaceBuilt(img::Image) override {}
  void FaceSkipped(const std::string&, const std::string&) override {}
};

// A decimal as a JSON number: whole values as whole numbers ("160.0" as 160), others
// to double precision.
Json Number(const base::Decimal& d) {
  const double v = std::stod(d.ToString());
  // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly and the cast fits in
  // 64 bits. Larger values and fractions such as 0.5 stay doubles.
  if (v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<int64_t>(v);
  return v;
}

// A vector shorter than `count` gives a shorter array, while Size needs two elements.
Json Numbers(const layout::Vec& v, size_t count) {
  Json a = Json::array();
  for (size_t k = 0; k < std::min(count, v.size()); ++k) a.push_back(Number(v[k]));
  return a;
}

// Sets `is_painting` even when the analysis fails, since BundleInfo uses it to choose between a
// painting with an error and a try as a face bundle. The error is read only when there is no
// result, which the order of the || terms ensures.
Json PaintingInfo(const bundle::Reader& reader, const std::string& bundle,
                  const ScratchFolder& scratch, bool& is_painting) {
  base::UselessReflector log;
  KeepDependencies dependencies;
  const base::Result<painting::PaintingAnalysis> a =
      painting::AnalysePainting(reader, bundle, log, ".", dependencies, scratch.Sub("painting"));
  // A painting has a main node with layers (whose texture bundles were checked) or
  // without.
  is_painting = a || !dependencies.dependencies.empty() ||
                a.error().code == base::Code::kNothingToMerge;
  Json j;
  j["texture_bundles"] = Json::array();
  for (const painting::Dependency& d : dependencies.dependencies) {
    Json dependency = {{"name", d.name}, {"present", d.present}};
    if (!d.cab.empty()) dependency["cab"] = d.cab;
    // The key is always there, null for a missing bundle, so a reader of the JSON need not test
    // for it.
    dependency["file"] = d.present ? Json(d.path) : Json(nullptr);
    if (!d.present && !d.searched.empty()) dependency["looked_in"] = d.searched;
    j["texture_bundles"].push_back(std::move(dependency));
  }
  // A failed analysis leaves out "layers" and "margins"; the texture bundles gathered above are
  // still returned.
  if (!a) {
    // As the tab's log says it.
    const base::Failure& failure = a.error();
    j["error"] = failure.code == base::Code::kMissingDependencies
                     ? "DependenciesNotFound: " + failure.message
                     : failure.message;
    return j;
  }
  j["layers"] = Json::array();
  // `rect_names` and `display_names` run in parallel by index, while sizes, scales and points are
  // looked up by the rect name. A missing size or scale throws, and RunInfo reports it.
  for (size_t i = 0; i < a->rect_names.size(); ++i) {
    const std::string& key = a->rect_names[i];
    Json layer = {{"key", key},
                  {"name", a->display_names.at(i)},
                  {"raw_size", Numbers(a->raw_sizes.at(key), 2)},
                  {"node_size", Numbers(a->stretch_sizes.at(key), 2)},
                  {"scale", Numbers(a->scales.at(key), 2)}};
    // A layer without a paste point gets no such key, and InfoText then prints "base" in its
    // place.
    if (const auto p = a->points.find(key); p != a->points.end()) {
      layer["paste_point"] = {p->second.x, p->second.y};
    }
    j["layers"].push_back(std::move(layer));
  }
  const painting::Margins& m = a->ex_pixels;
  j["margins"] = {{"left", m[0]}, {"top", m[1]}, {"right", m[2]}, {"bottom", m[3]}};
  return j;
}

// Gives nothing when the face analysis fails: the painting is then shown without a face section
// and the reason is not reported. The paste point is worked out with empty corrections.
std::optional<Json> FaceInfo(const bundle::Reader& reader, const std::string& bundle,
                             const ScratchFolder& scratch) {
  base::UselessReflector log;
  const base::Result<face::FaceAnalysis> a =
      face::AnalyseFace(reader, bundle, log, scratch.Sub("paintigface"));
  if (!a) return std::nullopt;
  const face::Point p = face::FacePastePoint(*a->main, *a->face, {});
  return Json{{"main_size", Numbers(a->main->Size.get(), 2)},
              {"face_size", Numbers(a->face->Size.get(), 2)},
              {"face_scale", Numbers(a->face->LocalScale.get(), 2)},
              {"paste_point", {p.x, p.y}},
              {"needs_merge", a->grouped}};
}

// Opens the face bundle and reads the texture fields of each face from the dump in the scratch
// folder. A bundle that cannot be opened hands its failure back to the caller.
base::Result<Json> FaceBundleInfo(const bundle::Reader& reader, const std::string& bundle,
                                  const ScratchFolder& scratch) {
  base::UselessReflector log;
  IgnoreFaces ignore;
  const std::string texture2d = scratch.Sub("Texture2D");
  const base::Result<face::OpenedFaceBundle> opened = face::OpenFaceBundle(
      reader, {bundle, texture2d, base::PathToUtf8(base::PathFromUtf8(bundle).filename()), {}},
      log, ignore);
  if (!opened) return tl::unexpected(opened.error());
  Json faces = Json::array();
  for (const face::FaceSource& s : opened->faces) {
    const bundle::TextureFields t =
        bundle::ReadTextureFields(bundle::ReadObjectDump(opened->folder, s.texture_id));
    faces.push_back({{"name", s.name},
                     {"width", opened->cutting ? s.box.width : t.width},
                     {"height", opened->cutting ? s.box.height : t.height},
                     {"texture", s.texture_id},
                     {"texture_width", t.width},
                     {"texture_height", t.height},
                     {"format", t.format ? texture::FormatName(*t.format) : "unknown"}});
  }
  return Json{{"cutting", opened->cutting}, {"faces", std::move(faces)}};
}

// Turns [160, 80.5] into "160 x 80.5"; an array with fewer than two elements throws.
std::string Size(const Json& pair) {
  std::ostringstream s;
  s << pair.at(0).dump() << " x " << pair.at(1).dump();
  return s.str();
}

// `text` and blanks up to `width` characters, at least one.
std::string Padded(std::string text, size_t width) {
  // With width 6, "ab" gets four blanks, and a text of six or more gets one, so that columns never
  // touch.
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

}  // namespace

Json BundleInfo(const bundle::Reader& reader, const std::string& bundle) {
  // Shared by the analyses below, each in a subfolder of its own, and it must outlive them because
  // they read back what they dumped there.
  ScratchFolder scratch;
  Json info;
  info["bundle"] = bundle;
  bool is_painting = false;
  Json painting = PaintingInfo(reader, bundle, scratch, is_painting);
  if (is_painting) {
    // An analysis error stays inside "painting" and does not become the top-level "error", so
    // RunInfo returns 0 for a painting that was recognised but not fully analysed.
    info["painting"] = std::move(painting);
    if (std::optional<Json> face = FaceInfo(reader, bundle, scratch)) info["face"] = std::move(*face);
    return info;
  }
  if (base::Result<Json> faces = FaceBundleInfo(reader, bundle, scratch)) {
    info["face_bundle"] = std::move(*faces);
  } else {
    info["error"] =
        "neither a painting nor a face bundle: " + painting.value("error", faces.error().message);
  }
  return info;
}

namespace {

// A text of the analysis as it may be printed: names from a bundle may hold control
// characters, reasons may name a cache folder.
std::string Shown(const Json& text) {
  // The scratch paths are taken out before escaping, which could alter a path so that it is no
  // longer recognised. Only JSON strings may be passed: get throws on null or a number.
  return base::EscapedText(WithoutScratchPaths(text.get<std::string>()));
}

}  // namespace

// Prints the sections that are present, in a fixed order. A top-level "error" is not printed here,
// as RunInfo writes it to `err`; with nothing else known, the text is just the bundle's name.
std::string InfoText(const Json& info) {
  std::ostringstream out;
  out << Shown(info.at("bundle")) << '\n';
  if (info.contains("painting")) {
    const Json& p = info.at("painting");
    const Json& deps = p.at("texture_bundles");
    out << "texture bundles (" << deps.size() << "):\n";
    for (const Json& d : deps) {
      out << "  " << Padded(Shown(d.at("name")), 28)
          << (d.at("present").get<bool>() ? "present" : "MISSING");
      // The file is null for a missing bundle and Shown would throw on it, so presence is tested
      // as well as the cab.
      if (d.contains("cab") && d.at("present").get<bool>()) {
        out << "  " << Shown(d.at("cab")) << ": " << Shown(d.at("file"));
      }
      if (d.contains("looked_in")) {
        out << "  looked in:";
        for (const Json& f : d.at("looked_in")) out << ' ' << Shown(f);
      }
      out << '\n';
    }
    if (p.contains("error"))
      out << "painting analysis: " << Shown(p.at("error")) << '\n';
    if (p.contains("layers")) {
      const Json& layers = p.at("layers");
      out << "layers (" << layers.size()
          << ", base first; picture <name>.png; at: its bottom-left "
             "corner from the merged picture's):\n";
      // The name column fits the longest name as shown, at least 4 wide, plus two blanks: with
      // "ab" and "abcdef" the next column starts after 8 characters. Measuring the escaped text
      // keeps the columns in line.
      size_t width = 4;
      for (const Json& l : layers) width = std::max(width, Shown(l.at("name")).size());
      for (const Json& l : layers) {
        out << "  " << Padded(Shown(l.at("name")), width + 2) << "raw "
            << Padded(Size(l.at("raw_size")), 13) << "node " << Padded(Size(l.at("node_size")), 13)
            << "scale " << Padded(Size(l.at("scale")), 11);
        if (l.contains("paste_point")) {
          out << "at " << l.at("paste_point").at(0).dump() << ", "
              << l.at("paste_point").at(1).dump();
        } else {
          out << "base";
        }
        out << '\n';
      }
      // Read only beside "layers", since PaintingInfo writes the two together.
      const Json& m = p.at("margins");
      out << "margins: left " << m.at("left").dump() << ", top " << m.at("top").dump() << ", right "
          << m.at("right").dump() << ", bottom " << m.at("bottom").dump() << '\n';
    }
  }
  if (info.contains("face")) {
    const Json& f = info.at("face");
    out << "face node: main " << Size(f.at("main_size")) << ", face " << Size(f.at("face_size"))
        << ", scale " << Size(f.at("face_scale")) << '\n'
        << "face paste point: " << f.at("paste_point").at(0).dump() << ", "
        << f.at("paste_point").at(1).dump() << " (before corrections; each adds 1)\n"
        << "merge first: " << (f.at("needs_merge").get<bool>() ? "yes" : "no") << '\n';
  }
  if (info.contains("face_bundle")) {
    const Json& fb = info.at("face_bundle");
    const Json& faces = fb.at("faces");
    out << "face bundle: " << faces.size() << " faces"
        << (fb.at("cutting").get<bool>() ? ", cut from shared textures" : "") << '\n';
    for (const Json& f : faces) {
      out << "  " << Padded(Shown(f.at("name")), 6)
          << Padded(f.at("width").dump() + " x " + f.at("height").dump(), 13)
          << Padded(Shown(f.at("format")), 14) << "texture "
          << Shown(f.at("texture")) << " ("
          << f.at("texture_width").dump() + " x " + f.at("texture_height").dump() << ")\n";
    }
  }
  return out.str();
}

int RunInfo(const InfoRequest& request, const bundle::Reader& reader, std::ostream& out,
            std::ostream& err) {
  Json info;
  // Covers what the gathering functions throw, such as a failed lookup, so that one bad bundle
  // still gives output in the form asked for and status 1.
  try {
    info = BundleInfo(reader, request.bundle);
  } catch (const std::exception& e) {
    // What cannot be read is still told the way the caller asked for it.
    info = {{"bundle", request.bundle}, {"error", e.what()}};
  }
  if (request.json) {
    out << info.dump(2) << '\n';
  } else {
    out << InfoText(info);
  }
  // Tested after the output, so a JSON caller finds the error in the object and on `err`, while in
  // text form it appears on `err` alone.
  if (info.contains("error")) {
    err << "vren-cli: " << base::EscapedText(request.bundle) << ": " << Shown(info.at("error"))
        << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cli
