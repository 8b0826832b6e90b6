// Layout nodes read from the object dumps of an unpacked bundle.
//
// A RectTransform is one node of a painting's layout tree: its name (its
// GameObject's), its GameObject's component references, its children's PathIDs,
// its parent's PathID, the sprite it shows and that sprite's raw size, and its
// layout vectors (component 0 is x, 1 is y). Members that a dump does not provide
// stay absent; reading an absent member throws base::DataError naming it,
// never a default value.
//
// Calling order: construct (reads the node's dump and its GameObject's), read
// `name`; Continue(); SetFatherRectObject(parent whose Size is computed, or
// nullptr); CalculateRectSize(); then CornerOffset and the members. Callers may
// replace LocalScale after Continue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/data_error.h"
#include "base/decimal.h"

namespace layout {

using Vec = std::vector<base::Decimal>;

// A value that may be absent. get() on an absent one throws base::DataError.
template <class T>
class Member {
 public:
  explicit Member(const char* name) : name_(name) {}
  bool has() const { return value_.has_value(); }
  const T& get() const {
    if (!value_) throw base::DataError(std::string("member read while absent: ") + name_);
    return *value_;
  }
  Member& operator=(T v) {
    value_ = std::move(v);
    return *this;
  }
  void reset() { value_.reset(); }

 private:
  const char* name_;
  std::optional<T> value_;
};

class RectTransform {
 public:
  // filePath: the cache folder of the unpacked bundle; targetID: the node's PathID.
  // Throws when the node's dump, or the GameObject dump it names, does not exist.
  RectTransform(std::string filePath, std::string targetID);

  // Reads children, sprite, parent reference and layout vectors. Throws when
  // `name` is absent, a component's dump is missing, or a vector does not read.
  void Continue();
  // Links the parent (not owned; nullptr for none). Returns 0.
  int SetFatherRectObject(const RectTransform* RectObject);
  // Size = SizeDelta without parent; with parent P, per axis
  // SizeDelta + (AnchorMax - AnchorMin) * P.Size. Returns 0. Throws before
  // SetFatherRectObject, or when a member it needs is absent.
  int CalculateRectSize();
  // The vector value of one dump line.
  static Vec GeneralDataProcess(std::string_view dataLine);

  std::string path;    // <filePath>/<targetID>.txt
  std::string PathID;  // file name of `path` up to its first "."
  std::vector<std::string> GOChildrenPathIDList;  // GameObject's references up to its name
  Member<std::string> name{"name"};
  std::vector<std::string> ChildrenPathID;
  Member<std::string> SpriteKey{"SpriteKey"};
  Member<Vec> RawSize{"RawSize"};
  // The parent's PathID, or nullopt when the reference is "0" (no parent).
  Member<std::optional<std::string>> FatherPathID{"FatherPathID"};
  Member<Vec> LocalScale{"LocalScale"};
  Member<Vec> AnchorMin{"AnchorMin"};
  Member<Vec> AnchorMax{"AnchorMax"};
  Member<Vec> AnchoredPosition{"AnchoredPosition"};
  Member<Vec> SizeDelta{"SizeDelta"};
  Member<Vec> Pivot{"Pivot"};
  Member<Vec> Size{"Size"};

  const RectTransform* father() const { return FatherRect; }

 private:
  std::string filePath_;
  bool linked_ = false;
  const RectTransform* FatherRect = nullptr;
};

// Component k of a vector member; throws when the vector is shorter.
const base::Decimal& Component(const Vec& v, size_t k, const char* what);

// A whole pixel count from a node's size: the fraction dropped toward zero, clamped
// to the range of int. A negative size stays negative, so that the step making a
// canvas of it refuses it, as it refuses one too large.
int WholePixels(const base::Decimal& size);

// The bottom-left corner of node c, scaled about its pivot by its own LocalScale,
// inside a parent of size parentSize, per axis k:
//   ((T1 + T2) + T3) - T4 with T1 = (AnchorMax - AnchorMin) * P * Pivot,
//   T2 = AnchorMin * P, T3 = AnchoredPosition, T4 = Size * Pivot * LocalScale,
// every step rounded to 28 digits. Not made whole. Throws when a member is absent.
Vec CornerOffset(const RectTransform& c, const Vec& parentSize);
// The same with a further term added after T3 and before T4 is subtracted:
//   (((T1 + T2) + T3) + extra) - T4.
Vec CornerOffset(const RectTransform& c, const Vec& parentSize, const Vec& extra);

}  // namespace layout
