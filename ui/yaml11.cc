/*
 * Sorts plain scalars by the YAML 1.1 rules and writes a node tree so that text, numbers and
 * booleans keep their kind when read back by them. A node's tag tells whether its spelling may
 * carry a meaning at all, and ResolvePlainScalar says which. EmitYaml sets up the emitter and
 * walks the tree through EmitNode, which hands each scalar to EmitScalar.
 */
#include "ui/yaml11.h"

#include <regex>

namespace ui {
namespace {

const std::regex& BoolRe() {
  static const std::regex re(
      "yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF");
  return re;
}

bool IsTrueWord(std::string_view t) {
  return t == "yes" || t == "Yes" || t == "YES" || t == "true" || t == "True" || t == "TRUE" ||
         t == "on" || t == "On" || t == "ON";
}

constexpr const char* kBoolTag = "tag:yaml.org,2002:bool";
constexpr const char* kNullTag = "tag:yaml.org,2002:null";
constexpr const char* kStrTag = "tag:yaml.org,2002:str";

void EmitScalar(YAML::Emitter& out, const YAML::Node& node) {
  const std::string& text = node.Scalar();
  const std::string& tag = node.Tag();
  // yaml-cpp tags plain scalars "?" and quoted ones "!", so a plain yes is written as true while a
  // quoted "yes" stays text.
  if (tag == "?") {  // plain scalar: its meaning comes from its spelling
    switch (ResolvePlainScalar(text)) {
      case PlainScalarKind::Null:
        out << YAML::Null;
        return;
      case PlainScalarKind::Bool:
        out << (IsTrueWord(text) ? "true" : "false");
        return;
      case PlainScalarKind::String:
        break;  // written below, quoted if the emitter needs to
      default:
        // Numbers, timestamps and the like keep their spelling and stay plain,
        // so they read back as the same value.
        out << text;
        return;
    }
  } else if (tag == kBoolTag) {
    out << (Yaml11Bool(node).value_or(false) ? "true" : "false");
    return;
  } else if (tag == kNullTag) {
    out << YAML::Null;
    return;
  } else if (tag != "!" && tag != kStrTag && !tag.empty()) {
    // Any other explicit tag is kept, so the value reads back the same.
    out << YAML::VerbatimTag(tag) << text;
    return;
  }
  // Text: plain where a plain scalar reads back as the same text, quoted otherwise.
  if (!text.empty() && ResolvePlainScalar(text) != PlainScalarKind::String) {
    out << YAML::DoubleQuoted << text;
  } else {
    out << text;
  }
}

// Recurses without writing anchors, so an aliased node is spelled out at each use; the cap in
// ParseSettings limits how much that can be. Setting Block on each collection turns flow lists and
// mappings into block style.
void EmitNode(YAML::Emitter& out, const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      out << YAML::Null;
      break;
    case YAML::NodeType::Scalar:
      EmitScalar(out, node);
      break;
    case YAML::NodeType::Sequence:
      out << YAML::Block << YAML::BeginSeq;
      for (const auto& item : node) EmitNode(out, item);
      out << YAML::EndSeq;
      break;
    case YAML::NodeType::Map:
      out << YAML::Block << YAML::BeginMap;
      for (const auto& kv : node) {
        out << YAML::Key;
        EmitNode(out, kv.first);
        out << YAML::Value;
        EmitNode(out, kv.second);
      }
      out << YAML::EndMap;
      break;
  }
}

}  // namespace

// Each pattern must match the whole text, so 12a is a String. Less obvious results: 1:30 is an Int
// (base 60), 1e5 is a String because a float needs a dot, and empty text is Null through the last,
// empty alternative. The static patterns are compiled once, on the first call.
PlainScalarKind ResolvePlainScalar(std::string_view text) {
  static const std::regex null_re("~|null|Null|NULL|");
  static const std::regex int_re(
      "[-+]?0b[0-1_]+"
      "|[-+]?0[0-7_]+"
      "|[-+]?(?:0|[1-9][0-9_]*)"
      "|[-+]?0x[0-9a-fA-F_]+"
      "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+");
  static const std::regex float_re(
      "[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?"
      "|\\.[0-9_]+(?:[eE][-+][0-9]+)?"
      "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*"
      "|[-+]?\\.(?:inf|Inf|INF)"
      "|\\.(?:nan|NaN|NAN)");
  static const std::regex ts_re(
      "[0-9]{4}-[0-9]{2}-[0-9]{2}"
      "|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:[Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}"
      "(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?");
  const std::string s(text);
  if (std::regex_match(s, null_re)) return PlainScalarKind::Null;
  if (std::regex_match(s, BoolRe())) return PlainScalarKind::Bool;
  if (std::regex_match(s, int_re)) return PlainScalarKind::Int;
  if (std::regex_match(s, float_re)) return PlainScalarKind::Float;
  if (std::regex_match(s, ts_re)) return PlainScalarKind::Timestamp;
  if (s == "<<") return PlainScalarKind::Merge;
  if (s == "=") return PlainScalarKind::Value;
  return PlainScalarKind::String;
}

std::optional<bool> Yaml11Bool(const YAML::Node& node) {
  if (!node.IsDefined() || !node.IsScalar()) return std::nullopt;
  const std::string& tag = node.Tag();
  // The tag test keeps a quoted "yes" from counting as a boolean.
  if ((tag == "?" || tag == kBoolTag) && std::regex_match(node.Scalar(), BoolRe())) {
    return IsTrueWord(node.Scalar());
  }
  return std::nullopt;
}

bool IsYamlNull(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return true;
  if (!node.IsScalar()) return false;
  if (node.Tag() == kNullTag) return true;
  // A quoted "null" has another tag and remains text.
  return node.Tag() == "?" && ResolvePlainScalar(node.Scalar()) == PlainScalarKind::Null;
}

std::string EmitYaml(const YAML::Node& node) {
  YAML::Emitter out;
  out.SetIndent(2);
  out.SetNullFormat(YAML::LowerNull);
  out.SetBoolFormat(YAML::TrueFalseBool);
  // Keeps non-ASCII characters, in paths for instance, as UTF-8 instead of escapes.
  out.SetOutputCharset(YAML::EmitNonAscii);
  EmitNode(out, node);
  // The emitter records an error instead of throwing, so without this test incomplete text could
  // be returned.
  if (!out.good()) throw std::runtime_error("cannot write settings: " + out.GetLastError());
  std::string text = out.c_str();
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

}  // namespace ui
