/*
 * Turns the sprite dumps of a face bundle into a sorted list of faces to build, and cuts single
 * faces out of a shared texture. ScanSprite adds one dump at a time to the same SpriteScan, whose
 * lists are later paired by position. SortFaceNames orders the names by number but keeps their
 * scan positions, which FaceSources uses to get back to the sprite's own name, texture and box.
 */
#include "face/core/sprite_scan.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "base/text.h"
#include "texture/texture.h"

namespace face {

void ScanSprite(const bundle::Lines& sprite_dump, SpriteScan& scan) {
  for (const std::string& line : sprite_dump) {
    if (bundle::Contains(line, "m_Name")) {
      scan.names.push_back(bundle::QuotedValue(line));
    } else if (bundle::Contains(line, "m_Rect")) {
      for (const std::string& l : bundle::Window(sprite_dump, line, 4)) {
        if (bundle::Contains(l, "width")) {
          scan.current.width = bundle::RoundedField(l);
        } else if (bundle::Contains(l, "height")) {
          scan.current.height = bundle::RoundedField(l);
        }
      }
    } else if (bundle::Contains(line, "texture  (PPtr<Texture2D>)")) {
      for (std::string& id : bundle::ReferenceLookup(sprite_dump, line)) {
        scan.texture_ids.push_back(std::move(id));
      }
    } else if (bundle::Contains(line, "textureRect  (Rectf)")) {
      for (const std::string& l : bundle::Window(sprite_dump, line, 4)) {
        if (bundle::Contains(l, "x")) {
          scan.current.x = bundle::RoundedField(l);
        } else if (bundle::Contains(l, "y")) {
          scan.current.y = bundle::RoundedField(l);
        }
      }
    }
  }
  // Recorded once per dump even when no rectangle line was found, so that the boxes stay in step
  // with the sprites.
  scan.boxes.push_back(scan.current);
}

std::optional<std::vector<NumberedName>> SortFaceNames(std::span<const std::string> names) {
  std::vector<std::pair<base::WholeNumberText, size_t>> numbers;
  numbers.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<base::WholeNumberText> n = base::ReadWholeNumberText(names[i]);
    if (!n) return std::nullopt;
    numbers.emplace_back(*n, i);
  }
  // Same sign: compare magnitudes, longer digit strings being larger.
  auto less = [](const base::WholeNumberText& a, const base::WholeNumberText& b) {
    if (a.negative() != b.negative()) return a.negative();
    // With equal lengths, comparing the digits as text gives the numeric order. The result is
    // turned round for negatives: for -12 and -7 the lengths 2 and 1 give magnitude 1, so -12
    // counts as less and comes first.
    const int magnitude = a.digits.size() != b.digits.size()
                              ? (a.digits.size() < b.digits.size() ? -1 : 1)
                              : a.digits.compare(b.digits);
    return a.negative() ? magnitude > 0 : magnitude < 0;
  };
  std::stable_sort(numbers.begin(), numbers.end(),
                   [&](const auto& a, const auto& b) { return less(a.first, b.first); });
  std::vector<NumberedName> out;
  out.reserve(numbers.size());
  for (const auto& [n, i] : numbers) {
    out.push_back({(n.negative() ? "-" : "") + std::string(n.digits), i});
  }
  return out;
}

bool IsCutting(const SpriteScan& scan) {
  // Three names with texture ids 5, 5, 5 leave one distinct id, and 1 != 3 means cutting; ids 5,
  // 6, 7 leave three, so each face has a texture to itself.
  const std::set<std::string> distinct(scan.texture_ids.begin(), scan.texture_ids.end());
  return distinct.size() != scan.names.size();
}

std::vector<FaceSource> FaceSources(const SpriteScan& scan, std::span<const NumberedName> sorted) {
  std::map<std::string, std::string, std::less<>> texture_of;
  std::map<std::string, SpriteBox, std::less<>> box_of;
  for (size_t i = 0; i < std::min(scan.names.size(), scan.texture_ids.size()); ++i) {
    texture_of[scan.names[i]] = scan.texture_ids[i];
  }
  for (size_t i = 0; i < std::min(scan.names.size(), scan.boxes.size()); ++i) {
    box_of[scan.names[i]] = scan.boxes[i];
  }
  std::vector<FaceSource> out;
  out.reserve(sorted.size());
  for (const NumberedName& n : sorted) {
    // The lookup goes by the sprite's own text, because the plain form "7" would miss a texture
    // stored under "07". The index must come from this same scan; at() throws std::out_of_range
    // for one past its names.
    const std::string& own = scan.names.at(n.index);
    const auto texture = texture_of.find(own);
    const auto box = box_of.find(own);
    if (texture == texture_of.end() || box == box_of.end()) {
      throw base::DataError("face \"" + own + "\" has no texture");
    }
    out.push_back({n.plain, texture->second, box->second});
  }
  return out;
}

void CheckFaceBudget(int64_t width, int64_t height) {
  if (width > kMaxFaceSide || height > kMaxFaceSide) {
    throw img::ImageError("a face of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is past the budget of " + std::to_string(kMaxFaceSide) +
                          " pixels a side: refused");
  }
}

img::Image CutFace(const img::Image& texture, int x, int y, int width, int height) {
  if (width < 0 || height < 0) {
    throw img::ImageError("face box with a negative size " + std::to_string(width) + "x" +
                          std::to_string(height));
  }
  CheckFaceBudget(width, height);
  // Added in 64 bits because x + width can leave the int range: x = 2147483647 with width 1 gives
  // 2147483648, which is refused. Past this check both casts below keep their value.
  const int64_t right = int64_t{x} + width, top = int64_t{y} + height;
  if (right > INT32_MAX || top > INT32_MAX) {
    throw img::ImageError("face box beyond the coordinate range");
  }
  return img::Crop(texture, x, y, static_cast<int>(right), static_cast<int>(top));
}

}  // namespace face
