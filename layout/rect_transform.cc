/*
 * Builds one layout node from text dumps and computes its size and corner in decimal arithmetic.
 * The constructor goes from the node's dump to its GameObject's and collects reference ids and the
 * name; Continue follows those ids to the sprite, then rereads the node's own dump for references
 * and vectors. Sizes flow from parent to child, so a parent's Size must be computed before its
 * children's, and Corner then combines the finished members.
 */
#include "layout/rect_transform.h"

#include <algorithm>
#include <cstdint>

#include "base/path_text.h"
#include "bundle/dump.h"

namespace layout {

using base::DataError;
using bundle::Contains;
using bundle::Lines;

RectTransform::RectTransform(std::string filePath, std::string targetID)
    : filePath_(std::move(filePath)) {
  path = bundle::ObjectDumpPath(filePath_, targetID);
  std::string file = base::PathToUtf8(base::PathFromUtf8(path).filename());
  PathID = file.substr(0, file.find('.'));

  Lines dump = bundle::ReadDump(base::PathFromUtf8(path));
  const std::string* go_line = nullptr;
  for (const std::string& l : dump) {
    if (Contains(l, "m_GameObject")) {
      go_line = &l;
      break;
    }
  }
  // Not an error here: `name` stays absent, and Continue throws when it reads it.
  if (!go_line) return;
  std::optional<std::string> go_id;
  for (const std::string& l : bundle::Window(dump, *go_line, 2)) {
    if (Contains(l, "m_PathID")) {
      go_id = bundle::ScalarToken(l);
      break;
    }
  }
  if (!go_id) return;
  // The order of lines matters: ids are collected until the first m_Name line ends the scan, so
  // references after the name are not taken.
  for (const std::string& l : bundle::ReadObjectDump(filePath_, *go_id)) {
    if (Contains(l, "m_PathID")) GOChildrenPathIDList.push_back(bundle::ScalarToken(l));
    if (Contains(l, "m_Name")) {
      name = bundle::QuotedValue(l);
      break;
    }
  }
}

void RectTransform::Continue() {
  // Children are appended below, so without this a second call would list them twice. The other
  // members are simply overwritten.
  ChildrenPathID.clear();
  const std::string& own_name = name.get();

  if (own_name != "layers") {
    for (const std::string& id : GOChildrenPathIDList) {
      Lines comp = bundle::ReadObjectDump(filePath_, id);
      if (!bundle::IsClass(comp, "MonoBehaviour")) continue;
      for (const std::string& l : comp) {
        if (Contains(l, "m_Sprite")) {
          // The break leaves only this window; the scan of the component goes on to find
          // mRawSpriteSize. A later matching line or component overwrites an earlier one.
          for (const std::string& w : bundle::Window(comp, l, 2)) {
            if (Contains(w, "m_PathID")) {
              SpriteKey = bundle::ScalarToken(w);
              break;
            }
          }
        } else if (Contains(l, "mRawSpriteSize")) {
          RawSize = GeneralDataProcess(l);
        }
      }
    }
  }

  Lines dump = bundle::ReadDump(base::PathFromUtf8(path));
  for (const std::string& l : dump) {
    if (Contains(l, "m_Father")) {
      for (const std::string& w : bundle::Window(dump, l, 2)) {
        if (!Contains(w, "m_PathID")) continue;
        std::string token = bundle::ScalarToken(w);
        if (token == "0") {
          // The member is now present but holds nullopt, so "no parent" stays distinct from a dump
          // without a parent reference, where get() throws.
          FatherPathID = std::optional<std::string>();
        } else {
          FatherPathID = std::optional<std::string>(std::move(token));
        }
      }
    } else if (Contains(l, "m_PathID")) {
      // Every m_PathID line outside the m_Father line itself arrives here, including the parent's
      // id already read through the window; only those for which ElementReference yields a value
      // become children.
      if (auto child = bundle::ElementReference(dump, l)) ChildrenPathID.push_back(*child);
    } else if (Contains(l, "m_LocalScale")) {
      LocalScale = GeneralDataProcess(l);
    } else if (Contains(l, "m_AnchorMin")) {
      AnchorMin = GeneralDataProcess(l);
    } else if (Contains(l, "m_AnchorMax")) {
      AnchorMax = GeneralDataProcess(l);
    } else if (Contains(l, "m_AnchoredPosition")) {
      AnchoredPosition = GeneralDataProcess(l);
    } else if (Contains(l, "m_SizeDelta")) {
      SizeDelta = GeneralDataProcess(l);
    } else if (Contains(l, "m_Pivot")) {
      Pivot = GeneralDataProcess(l);
    }
  }
}

int RectTransform::SetFatherRectObject(const RectTransform* RectObject) {
  FatherRect = RectObject;
  // Set for nullptr too, which lets CalculateRectSize tell a root from a node not linked yet.
  linked_ = true;
  return 0;
}

Vec RectTransform::GeneralDataProcess(std::string_view dataLine) {
  return bundle::VectorValue(dataLine);
}

const base::Decimal& Component(const Vec& v, size_t k, const char* what) {
  if (k >= v.size()) {
    throw base::DataError(std::string(what) + " has " + std::to_string(v.size()) +
                          " components, component " + std::to_string(k) + " was read");
  }
  return v[k];
}

int RectTransform::CalculateRectSize() {
  if (!linked_) throw base::DataError("node " + PathID + " sized before its parent was linked");
  const Vec& delta = SizeDelta.get();
  if (!FatherRect) {
    Size = delta;
    return 0;
  }
  const Vec& amin = AnchorMin.get();
  const Vec& amax = AnchorMax.get();
  const Vec& psize = FatherRect->Size.get();
  Vec size;
  // Example for one axis: SizeDelta -20, anchors 0 and 1, parent size 100 gives -20 + 1 * 100 =
  // 80. Size is assigned only after both axes succeed, so a throw leaves it as it was.
  for (size_t k = 0; k < 2; ++k) {
    base::Decimal span = Component(amax, k, "AnchorMax") - Component(amin, k, "AnchorMin");
    size.push_back(Component(delta, k, "SizeDelta") + span * Component(psize, k, "parent Size"));
  }
  Size = std::move(size);
  return 0;
}

namespace {

// The parent size comes from the caller, not from FatherRect. Example for one axis: parent 100,
// anchors 0 and 1, pivot 0.5, position 10, size 80, scale 1 give t1 = 50, t2 = 0, t3 = 10, t4 =
// 40, so the corner is 20.
Vec Corner(const RectTransform& c, const Vec& parentSize, const Vec* extra) {
  const Vec& amin = c.AnchorMin.get();
  const Vec& amax = c.AnchorMax.get();
  const Vec& pivot = c.Pivot.get();
  const Vec& pos = c.AnchoredPosition.get();
  const Vec& size = c.Size.get();
  const Vec& scale = c.LocalScale.get();
  Vec out;
  for (size_t k = 0; k < 2; ++k) {
    const base::Decimal& p = Component(parentSize, k, "parent size");
    const base::Decimal& pv = Component(pivot, k, "Pivot");
    base::Decimal t1 = (Component(amax, k, "AnchorMax") - Component(amin, k, "AnchorMin")) * p * pv;
    base::Decimal t2 = Component(amin, k, "AnchorMin") * p;
    const base::Decimal& t3 = Component(pos, k, "AnchoredPosition");
    base::Decimal t4 = Component(size, k, "Size") * pv * Component(scale, k, "LocalScale");
    // Keep this grouping: each step rounds, so another order of additions could change the last
    // digits.
    base::Decimal v = (t1 + t2) + t3;
    if (extra) v = v + Component(*extra, k, "extra term");
    out.push_back(v - t4);
  }
  return out;
}

}  // namespace

Vec CornerOffset(const RectTransform& c, const Vec& parentSize) {
  return Corner(c, parentSize, nullptr);
}

Vec CornerOffset(const RectTransform& c, const Vec& parentSize, const Vec& extra) {
  return Corner(c, parentSize, &extra);
}

int WholePixels(const base::Decimal& size) {
  // Clamped as int64_t before the cast, so 3000000000 becomes 2147483647 instead of wrapping; -3.7
  // becomes -3.
  return static_cast<int>(std::clamp<int64_t>(size.Truncate(), INT32_MIN, INT32_MAX));
}

}  // namespace layout
