/*
 * Writes small text dumps into a temp folder, one file per object named by its ID, and checks how
 * layout nodes are read from them, sized and placed. Constructing a node reads its own dump and
 * its GameObject's name and component list; Continue then reads the components and the layout
 * fields. After that a node has to be linked to its father, or to null for a root, before its size
 * can be calculated, and the corner offset needs that size. A father must have its own size first.
 * Expected values are exact decimals, so the comparisons need no tolerance.
 */
#include "layout/rect_transform.h"

#include <climits>
#include <fstream>
#include <map>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using base::DataError;
using base::Decimal;
using layout::RectTransform;
using layout::Vec;

// Parsing from text keeps the expected values free of binary rounding: "-2.5" or a 28-digit
// fraction arrives digit for digit.
Vec V(std::initializer_list<const char*> xs) {
  Vec v;
  for (const char* x : xs) v.push_back(Decimal::Parse(x));
  return v;
}

// A reference takes three lines: the head, then the file and path IDs one tab deeper. The ID is
// passed as text, so negative ones such as "-21" go in unchanged.
std::string Ref(const std::string& indent, const std::string& head, const std::string& id) {
  return indent + head + "\n" + indent + "\tm_FileID 0 (int)\n" + indent + "\tm_PathID " + id +
         " (SInt64)\n";
}

// The m_After reference behind the name is a decoy: a reader that gathered every m_PathID in the
// dump would take 999 for a component.
std::string GameObject(const std::vector<std::string>& components, const std::string& name) {
  std::string s = "GameObject\n\tm_Component  (vector)\n\t\tsize " +
                  std::to_string(components.size()) + " (int)\n";
  for (const std::string& c : components) {
    s += "\t\tdata  (ComponentPair)\n" + Ref("\t\t\t", "component  (PPtr<Component>)", c);
  }
  s += "\tm_Layer 5 (unsigned int)\n\tm_Name \"" + name + "\" (string)\n";
  s += "\tm_Tag 0 (UInt16)\n" + Ref("\t", "m_After  (PPtr<Object>)", "999");
  return s;
}

// The defaults describe a root whose anchors meet in the middle of its parent, so a test states
// only what matters to it. A father of "0" means no parent; go has no default and must name the
// GameObject.
struct NodeText {
  std::string go, father = "0";
  std::vector<std::string> children;
  std::string scale = "1 1 1", amin = "0.5 0.5", amax = "0.5 0.5", pos = "10 -20",
              delta = "40 40", pivot = "0.5 0.5";
  bool with_pivot = true;
};

// The GameObject, the children and the father all use the same m_PathID line, so only the head
// above it tells them apart. With no children the vector is still written, with size 0.
std::string RectTransformText(const NodeText& n) {
  std::string s = "RectTransform\n" + Ref("\t", "m_GameObject  (PPtr<GameObject>)", n.go);
  s += "\tm_LocalRotation (0 0 0 1) (Quaternionf)\n\tm_LocalPosition (0 0 0) (Vector3f)\n";
  s += "\tm_LocalScale (" + n.scale + ") (Vector3f)\n";
  s += "\tm_Children  (vector)\n\t\tsize " + std::to_string(n.children.size()) + " (int)\n";
  for (const std::string& c : n.children) s += Ref("\t\t", "data  (PPtr<Transform>)", c);
  s += Ref("\t", "m_Father  (PPtr<Transform>)", n.father);
  s += "\tm_AnchorMin (" + n.amin + ") (Vector2f)\n\tm_AnchorMax (" + n.amax + ") (Vector2f)\n";
  s += "\tm_AnchoredPosition (" + n.pos + ") (Vector2f)\n\tm_SizeDelta (" + n.delta +
       ") (Vector2f)\n";
  if (n.with_pivot) s += "\tm_Pivot (" + n.pivot + ") (Vector2f)\n";
  return s;
}

// The GameObject's reference comes before the sprite's, so the first m_PathID in this dump is not
// the sprite: Image("11", "500", ...) holds 11, then 500.
std::string Image(const std::string& go, const std::string& sprite, const std::string& raw) {
  return "MonoBehaviour\n" + Ref("\t", "m_GameObject  (PPtr<GameObject>)", go) +
         "\tm_Enabled 1 (UInt8)\n" + Ref("\t", "m_Sprite  (PPtr<Sprite>)", sprite) +
         "\tmRawSpriteSize (" + raw + ") (Vector2f)\n";
}

class Nodes : public ::testing::Test {
 protected:
  // Binary mode keeps "\n" as it is on Windows. The temporary stream closes at the end of the
  // statement, so the file is complete before a node reads it.
  void Write(const std::string& id, const std::string& text) {
    std::ofstream(dir_.path() / (id + ".txt"), std::ios::binary) << text;
  }
  std::string F() const { return dir_.path().string(); }
  testsupport::TempDir dir_;
};

TEST_F(Nodes, ReadsAFullNodeAndPlacesIt) {
  // Node 10 with GameObject 11; components: itself, an Image (12), a Transform-like
  // other class (13), a second Image (14) whose sprite wins.
  Write("11", GameObject({"10", "12", "13", "14"}, "face"));
  Write("12", Image("11", "500", "64 32"));
  // This component carries an m_Sprite too, but its class is not MonoBehaviour, so 777 must not be
  // taken.
  Write("13", "CanvasRenderer\n" + Ref("\t", "m_Sprite  (PPtr<Sprite>)", "777"));
  Write("14", Image("11", "501", "128 256"));
  NodeText n{.go = "11", .father = "-3", .children = {"20", "-21"}};
  Write("10", RectTransformText(n));

  RectTransform node(F(), "10");
  EXPECT_EQ(node.path, F() + "/10.txt");
  EXPECT_EQ(node.PathID, "10");
  EXPECT_EQ(node.name.get(), "face");
  EXPECT_EQ(node.GOChildrenPathIDList, (std::vector<std::string>{"10", "12", "13", "14"}));
  node.Continue();
  EXPECT_EQ(node.ChildrenPathID, (std::vector<std::string>{"20", "-21"}));
  EXPECT_EQ(node.SpriteKey.get(), "501");
  EXPECT_EQ(node.RawSize.get(), V({"128", "256"}));
  EXPECT_EQ(node.FatherPathID.get(), std::optional<std::string>("-3"));
  EXPECT_EQ(node.LocalScale.get(), V({"1", "1", "1"}));
  EXPECT_EQ(node.AnchoredPosition.get(), V({"10", "-20"}));

  // Copied after Continue, so every layout field is already filled; only the link, the size delta
  // and the size are then replaced.
  RectTransform parent(node);  // a stand-in parent of size 100 x 100
  parent.SetFatherRectObject(nullptr);
  parent.SizeDelta = V({"100", "100"});
  parent.CalculateRectSize();
  node.SetFatherRectObject(&parent);
  node.CalculateRectSize();
  EXPECT_EQ(node.Size.get(), V({"40", "40"}));
  // x = 0 * 100 * 0.5 + 0.5 * 100 + 10 - 40 * 0.5 * 1 = 40; y = 0 + 50 - 20 - 20 = 10.
  EXPECT_EQ(layout::CornerOffset(node, parent.Size.get()), V({"40", "10"}));
  // The optional third argument is simply added to the result: 40 + 5 and 10 - 2.5.
  EXPECT_EQ(layout::CornerOffset(node, parent.Size.get(), V({"5", "-2.5"})), V({"45", "7.5"}));
  // The size needs no new calculation, as scale acts only in the last term: x = 60 - 40 * 0.5 * 2
  // = 20, y = 30 - 40 = -10.
  node.LocalScale = V({"2", "2", "1"});
  EXPECT_EQ(layout::CornerOffset(node, parent.Size.get()), V({"20", "-10"}));
}

TEST_F(Nodes, SizeFromParentAndAnchors) {
  Write("2", GameObject({"1"}, "parent"));
  Write("1", RectTransformText({.go = "2", .delta = "200 100"}));
  Write("4", GameObject({"3"}, "child"));
  Write("3", RectTransformText(
                 {.go = "4", .father = "1", .amin = "0 0", .amax = "1 1", .delta = "-10 0"}));
  RectTransform parent(F(), "1");
  parent.Continue();
  EXPECT_EQ(parent.FatherPathID.get(), std::nullopt);  // "0": no parent
  parent.SetFatherRectObject(nullptr);
  parent.CalculateRectSize();
  EXPECT_EQ(parent.Size.get(), V({"200", "100"}));

  RectTransform child(F(), "3");
  child.Continue();
  child.SetFatherRectObject(&parent);
  child.CalculateRectSize();
  // The anchors span the whole parent, so its size counts in full before the delta is added: 1 *
  // 200 - 10 = 190 and 1 * 100 + 0 = 100.
  EXPECT_EQ(child.Size.get(), V({"190", "100"}));
}

// The GameObject's name "layers" makes the difference: its Image component is there and readable,
// yet sprite and raw size stay unset, and reading them throws. The other fields are filled as
// usual.
TEST_F(Nodes, LayersNodeHasNoSprite) {
  Write("2", GameObject({"1", "5"}, "layers"));
  Write("5", Image("2", "600", "10 10"));
  Write("1", RectTransformText({.go = "2", .children = {"7"}}));
  RectTransform node(F(), "1");
  node.Continue();
  EXPECT_EQ(node.ChildrenPathID, (std::vector<std::string>{"7"}));
  EXPECT_FALSE(node.SpriteKey.has());
  EXPECT_FALSE(node.RawSize.has());
  EXPECT_THROW(node.SpriteKey.get(), base::DataError);
  EXPECT_THROW(node.RawSize.get(), base::DataError);
  EXPECT_TRUE(node.Pivot.has());
}

TEST_F(Nodes, EmptySpriteReferenceAndMissingPivot) {
  Write("2", GameObject({"1", "5"}, "paint"));
  Write("5", Image("2", "0", "10 10"));
  Write("1", RectTransformText({.go = "2", .with_pivot = false}));
  RectTransform node(F(), "1");
  node.Continue();
  // Unlike a father of "0", which becomes nullopt, a sprite of "0" is kept as the text read.
  EXPECT_EQ(node.SpriteKey.get(), "0");
  node.SetFatherRectObject(nullptr);
  node.CalculateRectSize();
  // A missing pivot is tolerated by Continue and by the size calculation, and is reported only
  // here, where the offset needs it.
  EXPECT_THROW(layout::CornerOffset(node, V({"100", "100"})), base::DataError);
}

TEST_F(Nodes, Failures) {
  Write("2", GameObject({"1", "9"}, "x"));  // component 9 has no dump
  Write("1", RectTransformText({.go = "2"}));
  Write("3", "RectTransform\n\tm_LocalScale (1 1 1) (Vector3f)\n");  // no m_GameObject
  Write("4", RectTransformText({.go = "44"}));                       // GameObject 44 missing
  Write("6", GameObject({"5"}, "y"));
  Write("5", RectTransformText({.go = "6", .pivot = "0.5 x"}));
  Write("8", GameObject({"7"}, "z"));
  Write("7", RectTransformText({.go = "8", .father = "1"}));

  EXPECT_THROW(RectTransform(F(), "404"), base::DataError);
  // The constructor already opens the GameObject, so a missing one fails before Continue.
  EXPECT_THROW(RectTransform(F(), "4"), base::DataError);
  // Without an m_GameObject line there is nothing to open: construction succeeds with the name
  // unset, and Continue is the call that throws.
  RectTransform nameless(F(), "3");
  EXPECT_FALSE(nameless.name.has());
  EXPECT_THROW(nameless.Continue(), base::DataError);
  // Construction only lists the component IDs; the missing dump of component 9 is noticed when
  // Continue opens it.
  RectTransform broken_component(F(), "1");
  EXPECT_THROW(broken_component.Continue(), base::DataError);
  // A pivot that is present but malformed throws in Continue, whereas an absent one does not.
  RectTransform bad_vector(F(), "5");
  EXPECT_THROW(bad_vector.Continue(), base::DataError);

  RectTransform child(F(), "7");
  child.Continue();
  EXPECT_THROW(child.CalculateRectSize(), base::DataError);  // not linked yet
  // This father was only constructed, never sized, so linking to it works but calculating from it
  // must throw.
  RectTransform unsized_parent(F(), "7");
  child.SetFatherRectObject(&unsized_parent);
  EXPECT_THROW(child.CalculateRectSize(), base::DataError);
}

// Every step of the corner offset rounds to 28 digits, in the stated order.
TEST_F(Nodes, CornerOffsetRoundsEachStep) {
  Write("2", GameObject({"1"}, "n"));
  // The x values carry up to 28 digits, so their products need more and must be rounded.
  // Regrouping the factors could then change the last digits.
  Write("1", RectTransformText({.go = "2",
                                .scale = "1.000000000000000000000000001 3 1",
                                .amin = "0.3333333333333333333333333333 0",
                                .amax = "0.6666666666666666666666666667 1",
                                .pos = "0.1 0",
                                .delta = "7.77777777777777777777777777 1",
                                .pivot = "0.123456789 0.5"}));
  RectTransform node(F(), "1");
  node.Continue();
  // As a root the node takes its size delta as its size, even though its anchors are apart.
  node.SetFatherRectObject(nullptr);
  node.CalculateRectSize();
  Vec p = V({"1234.5678", "3"});
  // The terms are rebuilt in the order the offset must use: anchor span times parent times pivot,
  // then the lower anchor's share, and last size times pivot times scale.
  Decimal t1 = (node.AnchorMax.get()[0] - node.AnchorMin.get()[0]) * p[0] * node.Pivot.get()[0];
  Decimal t2 = node.AnchorMin.get()[0] * p[0];
  Decimal t4 = node.Size.get()[0] * node.Pivot.get()[0] * node.LocalScale.get()[0];
  Vec got = layout::CornerOffset(node, p);
  EXPECT_EQ(got[0], ((t1 + t2) + Decimal::Parse("0.1")) - t4);
  // The check above shares the Decimal operators with the code under test; this fixed text also
  // catches a change in the operators themselves, down to the trailing zeros that fill 28 digits.
  EXPECT_EQ(got[0].ToString(), "461.4676393269314000000000000");
  EXPECT_EQ(got[1], Decimal(0));  // 1*3*0.5 + 0 + 0 - 1*0.5*3
}

// The one rule both tabs and the analyses use for a node's size in pixels: toward
// zero, a negative size kept negative, sizes beyond int clamped (not wrapped).
TEST(WholePixels, NodeSizesToPixels) {
  // Rounding down would give -1 for "-0.9" and -6 for "-5.5". "2147483647.9" lands exactly on the
  // upper limit once its fraction is cut, while "3e9" is beyond it and has to be clamped.
  const struct {
    const char* size;
    int pixels;
  } cases[] = {{"99.9", 99},          {"2048", 2048},       {"-0.9", 0},
               {"-5.5", -5},          {"1E+3", 1000},       {"3e9", INT32_MAX},
               {"-3e9", INT32_MIN},   {"2147483647.9", INT32_MAX}};
  for (const auto& c : cases) {
    EXPECT_EQ(layout::WholePixels(base::Decimal::Parse(c.size)), c.pixels) << c.size;
  }
}

}  // namespace
