/*
 * Turns a YAML document into a BundleDesc, rejecting unknown keys and unusable values with a
 * WriterError that names the place. LoadDescription reads and parses the file, then hands the root
 * node to ParseDescription, which fills the header settings, the externals, the extra files and
 * the objects in that order. The header comes first because the CAB name computed from it feeds
 * the text substitution used by the later sections. Object fields pass through a recursive
 * conversion into Value trees that stay untyped here, with scalars kept as text. A `where` string
 * grows along the way, so an error deep in a tree still gives its full position.
 */
#include "unity/writer/yaml_description.h"

#include <yaml-cpp/yaml.h>

#include <set>

#include "base/file_io.h"
#include "base/path_text.h"

namespace unity::writer {
namespace {

// Passed by reference through the recursive conversion: base resolves `!file` paths, and cab
// replaces the `${CAB}` placeholder.
struct Context {
  std::filesystem::path base;
  std::string cab;
};

// Being noreturn, it can stand as the last statement of a function with a result, as in
// ParseCompression, or end a catch block.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw WriterError("description: " + where + ": " + what);
}

// Works on its own copy and handles several placeholders in one string: with cab "CAB-1",
// "${CAB}/${CAB}.resS" becomes "CAB-1/CAB-1.resS".
std::string Substitute(std::string s, const Context& ctx) {
  static const std::string kCab = "${CAB}";
  for (size_t p; (p = s.find(kCab)) != std::string::npos;) s.replace(p, kCab.size(), ctx.cab);
  return s;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p, const std::string& where) {
  try {
    const base::LargeBuffer bytes = base::ReadFile(p);
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
  } catch (const base::IoError& e) {
    // Rethrown as a WriterError, so callers see the YAML position and need not handle IoError.
    Fail(where, e.what());
  }
}

// Pairs digits high nibble first and skips whitespace, even inside a pair: "4A 6 f" gives the
// bytes 74 (4 * 16 + 10) and 111 (6 * 16 + 15). Empty text gives an empty vector.
std::vector<uint8_t> Hex(const std::string& text, const std::string& where) {
  std::vector<uint8_t> out;
  // Holds the first digit of an unfinished pair; -1 means that the next digit starts a new byte.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) Fail(where, "'" + std::string(1, c) + "' is not a hex digit");
    if (high < 0)
      high = d;
    else {
      out.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  // A digit still waiting here has no partner, so the text is refused rather than padded.
  if (high >= 0) Fail(where, "odd number of hex digits");
  return out;
}

// Bytes from a node tagged !!binary (base64), !hex or !file; nullopt otherwise.
std::optional<std::vector<uint8_t>> TaggedBytes(const YAML::Node& n, const Context& ctx,
                                                const std::string& where) {
  const std::string& tag = n.Tag();
  if (tag == "tag:yaml.org,2002:binary") {
    try {
      YAML::Binary b = n.as<YAML::Binary>();
      return std::vector<uint8_t>(b.data(), b.data() + b.size());
    } catch (const YAML::Exception&) {
      Fail(where, "bad base64");
    }
  }
  if (tag == "!hex") return Hex(n.Scalar(), where);
  if (tag == "!file") {
    // The `/` operator drops base when the right side is an absolute path, so both relative and
    // absolute names work.
    return ReadFile(ctx.base / base::PathFromUtf8(Substitute(n.Scalar(), ctx)), where);
  }
  return std::nullopt;
}

Value ToValue(const YAML::Node& n, const Context& ctx, const std::string& where) {
  // Tags are tested before the node type, because a tagged blob is also a scalar and would
  // otherwise become plain text.
  if (auto b = TaggedBytes(n, ctx, where)) return Value::Bytes(std::move(*b));
  switch (n.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      return Value();
    case YAML::NodeType::Scalar:
      return Value(Substitute(n.Scalar(), ctx));
    case YAML::NodeType::Sequence: {
      std::vector<Value> items;
      for (size_t i = 0; i < n.size(); ++i)
        items.push_back(ToValue(n[i], ctx, where + "[" + std::to_string(i) + "]"));
      return Value::List(std::move(items));
    }
    case YAML::NodeType::Map: {
      std::vector<Value::Field> fields;
      for (const auto& kv : n) {
        std::string key = Substitute(kv.first.Scalar(), ctx);
        // The path grows by ".key" here and by "[i]" in lists, giving for example
        // "objects[0].fields.m_Container[2]". Fields keep the order in which the map yields them.
        fields.emplace_back(key, ToValue(kv.second, ctx, where + "." + key));
      }
      return Value::Record(std::move(fields));
    }
  }
  return Value();
}

// Get only looks up the names it is asked for, so without this check a misspelt optional key would
// silently leave its default in force.
void CheckKeys(const YAML::Node& n, const std::set<std::string>& known, const std::string& where) {
  if (!n.IsMap()) Fail(where, "expects a mapping");
  for (const auto& kv : n)
    if (!known.count(kv.first.Scalar())) Fail(where, "unknown key '" + kv.first.Scalar() + "'");
}

template <typename T>
T Get(const YAML::Node& n, const std::string& key, T fallback, const std::string& where) {
  // Only an absent key takes the fallback; a key written with an empty value goes on to the
  // conversion below.
  if (!n[key]) return fallback;
  try {
    return n[key].as<T>();
  } catch (const YAML::Exception&) {
    Fail(where + "." + key, "bad value '" + n[key].Scalar() + "'");
  }
}

// The match is exact and case-sensitive, so "LZ4" is refused.
Compression ParseCompression(const std::string& s, const std::string& where) {
  if (s == "none") return Compression::kNone;
  if (s == "lz4") return Compression::kLz4;
  if (s == "lz4hc") return Compression::kLz4Hc;
  if (s == "lzma") return Compression::kLzma;
  Fail(where, "compression '" + s + "' is not none, lz4, lz4hc or lzma");
}

}  // namespace

BundleDesc ParseDescription(const YAML::Node& root, const std::filesystem::path& base_dir) {
  CheckKeys(root,
            {"format", "compression", "serialized_file_version", "unity_version", "unity_revision",
             "target_platform", "bundle_name", "cab_name", "block_info_padding", "externals",
             "files", "objects"},
            "top level");
  BundleDesc d;
  d.format = Get<uint32_t>(root, "format", 6, "top level");
  d.compression =
      ParseCompression(Get<std::string>(root, "compression", "lz4", "top level"), "compression");
  d.file.version = Get<uint32_t>(root, "serialized_file_version", 17, "top level");
  d.file.unity_version = Get<std::string>(root, "unity_version", "", "top level");
  d.unity_revision = Get<std::string>(root, "unity_revision", "", "top level");
  d.file.target_platform = Get<int32_t>(root, "target_platform", 13, "top level");
  d.bundle_name = Get<std::string>(root, "bundle_name", "bundle", "top level");
  d.cab_name = Get<std::string>(root, "cab_name", "", "top level");
  // Assigned only when the key is present, so that otherwise the default held by BundleDesc
  // stands.
  if (root["block_info_padding"])
    d.pad_block_info = Get<bool>(root, "block_info_padding", false, "top level");
  // CabName receives the description as filled so far, so the header fields must be read before
  // this line. Those fields are not substituted: a `${CAB}` in them stays literal.
  Context ctx{base_dir, CabName(d)};

  if (const auto& ex = root["externals"]) {
    for (size_t i = 0; i < ex.size(); ++i) {
      std::string where = "externals[" + std::to_string(i) + "]";
      ExternalRef e;
      // A bare string is short for a mapping with only a path; type and guid then keep the
      // defaults of ExternalRef.
      if (ex[i].IsScalar()) {
        e.path = Substitute(ex[i].Scalar(), ctx);
      } else {
        CheckKeys(ex[i], {"path", "type", "guid"}, where);
        e.path = Substitute(Get<std::string>(ex[i], "path", "", where), ctx);
        e.type = Get<int32_t>(ex[i], "type", 0, where);
        if (ex[i]["guid"]) {
          auto g = Hex(ex[i]["guid"].Scalar(), where + ".guid");
          // The swap loop reads exactly 16 bytes, so the length must be checked first. A pair
          // written "1f" is stored as 0xf1.
          if (g.size() != 16) Fail(where + ".guid", "a GUID is 32 hex digits");
          // GUIDs are printed low nibble first: store each digit pair swapped so the
          // GUID reads back as it is written here.
          for (size_t k = 0; k < 16; ++k)
            e.guid[k] = static_cast<uint8_t>((g[k] >> 4) | (g[k] << 4));
        }
      }
      d.file.externals.push_back(std::move(e));
    }
  }

  if (const auto& files = root["files"]) {
    for (size_t i = 0; i < files.size(); ++i) {
      std::string where = "files[" + std::to_string(i) + "]";
      const auto& f = files[i];
      CheckKeys(f, {"name", "data"}, where);
      ExtraFile x;
      x.name = Substitute(Get<std::string>(f, "name", "", where), ctx);
      if (x.name.empty()) Fail(where, "a file needs a name");
      // An untagged value also yields nullopt, so plain text is refused just like a missing key.
      auto bytes = f["data"] ? TaggedBytes(f["data"], ctx, where + ".data") : std::nullopt;
      if (!bytes) Fail(where + ".data", "give the bytes as !file, !hex or !!binary");
      x.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
      d.extra_files.push_back(std::move(x));
    }
  }

  const auto& objs = root["objects"];
  // The list is mandatory, but an empty one passes.
  if (!objs || !objs.IsSequence()) Fail("objects", "a list of objects is needed");
  for (size_t i = 0; i < objs.size(); ++i) {
    std::string where = "objects[" + std::to_string(i) + "]";
    const auto& o = objs[i];
    CheckKeys(o, {"class", "path_id", "script", "fields"}, where);
    ObjectDesc od;
    od.class_name = Get<std::string>(o, "class", "", where);
    if (od.class_name.empty()) Fail(where, "an object needs a class");
    // Tested separately because the fallback of 0 in the next call would hide a missing key; an
    // explicit 0 is accepted.
    if (!o["path_id"]) Fail(where, "an object needs a path_id");
    od.path_id = Get<int64_t>(o, "path_id", 0, where);
    od.script = Get<std::string>(o, "script", "", where);
    // Fields left out, or no `fields:` at all, are zero.
    if (const auto& fields = o["fields"]) od.fields = ToValue(fields, ctx, where + ".fields");
    d.file.objects.push_back(std::move(od));
  }
  return d;
}

BundleDesc LoadDescription(const std::filesystem::path& yaml_file) {
  // Read through the path itself: a narrow file name would go to the system in its
  // ANSI code page on Windows.
  const std::string where = base::PathToUtf8(yaml_file);
  YAML::Node root;
  try {
    const base::LargeBuffer bytes = base::ReadFile(yaml_file);
    root = YAML::Load(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const base::IoError& e) {
    throw WriterError(where + ": " + e.what());
  } catch (const YAML::Exception& e) {
    throw WriterError(where + ": " + e.what());
  }
  // Called outside the try block, so its errors keep their own "description: ..." text without the
  // file name. Relative `!file` paths thus start at the directory of the YAML file, not at the
  // working directory.
  return ParseDescription(root, yaml_file.parent_path());
}

}  // namespace unity::writer
