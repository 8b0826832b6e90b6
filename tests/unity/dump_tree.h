// Both text layouts of an object dump -- ours (tabs, `name value (type)`) and Unity's
// TextDumper (two spaces, `name (type) value`, byte arrays as comma lists) -- parsed
// into one canonical token list per object, so that tests compare field trees
// (names, types, values, order) rather than text.
#pragma once

#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dumptree {

// Tokens: "B name type" opens a block, "E" closes it, "S name type value" is a scalar,
// "V name type v1,v2,..." a run of basic values.
using Tokens = std::vector<std::string>;
// One object of a dump. Two dumps agree on an object when both members are equal, so anything the
// two layouts write differently has to be evened out before it becomes a token.
struct Object {
  std::string class_line;  // "(ClassID: n) Name"
  Tokens tokens;
};
using Objects = std::map<std::string, Object>;  // by PathID text

// Types whose parts our layout prints on one line in parentheses, without names, while Unity's
// gives each part a line of its own. Both parsers turn them into a block of scalars named "?".
inline bool InlineKind(const std::string& t) {
  return t == "Vector2f" || t == "Vector3f" || t == "Vector4f" || t == "Quaternionf" ||
         t == "ColorRGBA";
}

// Numbers are parsed and printed again in the shortest form that reads back the same, so 0.10 and
// 0.1 agree. A float goes through float precision: 0.100000001 also becomes 0.1, whereas as a
// double it would stay different.
inline std::string NormValue(const std::string& type, std::string v) {
  if (type == "float" || type == "double") {
    char buf[64];
    if (type == "float") {
      float f = std::strtof(v.c_str(), nullptr);
      auto r = std::to_chars(buf, buf + sizeof(buf), f);
      // to_chars writes no terminating zero, so the end comes from r.ptr.
      return std::string(buf, r.ptr);
    }
    double d = std::strtod(v.c_str(), nullptr);
    auto r = std::to_chars(buf, buf + sizeof(buf), d);
    return std::string(buf, r.ptr);
  }
  if (type == "bool") {
    if (v == "True") return "1";
    if (v == "False") return "0";
  }
  return v;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    // Drops the \r of Windows line ends, which would otherwise stick to the last value. Blank
    // lines are kept, because the two parsers treat them differently.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// --- Ours -----------------------------------------------------------------------------

inline int Tabs(const std::string& l) {
  int n = 0;
  while (n < static_cast<int>(l.size()) && l[n] == '\t') ++n;
  return n;
}

// Reads the fields at one depth and calls itself for blocks. `i` is shared through all levels: a
// line that ends a level is not consumed, so the caller sees it next.
inline void OursFields(const std::vector<std::string>& ls, size_t& i, int depth, Tokens& out) {
  while (i < ls.size()) {
    if (ls[i].empty()) {
      ++i;
      continue;
    }
    if (ls[i].rfind("ID: ", 0) == 0 || Tabs(ls[i]) < depth) return;
    std::string s = ls[i].substr(static_cast<size_t>(depth));
    ++i;
    size_t head = s.find("  (");
    // A block has no value, which leaves two spaces before its type: "root  (Node)" gives head 4,
    // name "root" and type "Node". Requiring the first space to be at `head` keeps out a string
    // value that happens to contain two spaces and a parenthesis.
    if (head != std::string::npos && s.back() == ')' && s.find(' ') == head) {
      std::string name = s.substr(0, head);
      std::string type = s.substr(head + 3, s.size() - head - 4);
      out.push_back("B " + name + " " + type);
      OursFields(ls, i, depth + 1, out);
      out.push_back("E");
      continue;
    }
    if (s.rfind("data (", 0) == 0 && s.find(") #") != std::string::npos) {
      // A run of values; joined with the following data lines of the same type.
      std::string type = s.substr(6, s.find(") #") - 6);
      std::string vals;
      auto add = [&](const std::string& v) {
        std::istringstream vs(v.substr(v.find(": ") + 1));
        std::string x;
        while (vs >> x) vals += NormValue(type, x) + ",";
      };
      add(s);
      // The prefix includes the tabs and the type, so only lines of the same depth and type join
      // the run. "data (int) #0: 1 2" followed by "data (int) #2: 3" becomes "V data int 1,2,3,",
      // however many values a line holds.
      std::string prefix = std::string(static_cast<size_t>(depth), '\t') + "data (" + type + ") #";
      while (i < ls.size() && ls[i].rfind(prefix, 0) == 0) add(ls[i++]);
      out.push_back("V data " + type + " " + vals);
      continue;
    }
    // Searched from the end, because a string value may contain " (" itself: title "a (b)"
    // (string) still gives the type string.
    size_t tpos = s.rfind(" (");
    std::string type = s.substr(tpos + 2, s.size() - tpos - 3);
    std::string front = s.substr(0, tpos);
    size_t sp = front.find(' ');
    std::string name = front.substr(0, sp);
    std::string value = front.substr(sp + 1);
    if (value.size() >= 2 && value.front() == '(' && value.back() == ')' && InlineKind(type)) {
      out.push_back("B " + name + " " + type);
      std::istringstream vs(value.substr(1, value.size() - 2));
      std::string x;
      while (vs >> x) out.push_back("S ? float " + NormValue("float", x));
      out.push_back("E");
    } else if (type == "string") {
      // Takes off the quotes around the text; the other layout's values are used as they stand.
      out.push_back("S " + name + " string " + value.substr(1, value.size() - 2));
    } else {
      out.push_back("S " + name + " " + type + " " + NormValue(type, value));
    }
  }
}

inline Objects ParseOurs(const std::string& text) {
  Objects objs;
  auto ls = Lines(text);
  size_t i = 0;
  while (i < ls.size() && ls[i].rfind("ID: ", 0) != 0) ++i;
  while (i < ls.size()) {
    std::string l = ls[i++];
    // The search starts behind "ID: ". From "ID: 12 (ClassID: 1) Name" the key is "12" and the
    // class line "(ClassID: 1) Name".
    size_t sp = l.find(' ', 4);
    Object& o = objs[l.substr(4, sp - 4)];
    o.class_line = l.substr(sp + 1);
    OursFields(ls, i, 1, o.tokens);
  }
  return objs;
}

// --- Unity's TextDumper layout ----------------------------------------------------------

inline int Spaces(const std::string& l) {
  int n = 0;
  while (n < static_cast<int>(l.size()) && l[n] == ' ') ++n;
  return n;
}

// The counterpart of OursFields, with two spaces per level. `parent_type` tells a field whether it
// is a part of an inline kind. A blank line ends every open level here, and ParseUnity then looks
// for the next object.
inline void UnityFields(const std::vector<std::string>& ls, size_t& i, int depth,
                        const std::string& parent_type, Tokens& out) {
  while (i < ls.size()) {
    const std::string& raw = ls[i];
    if (raw.empty() || raw.rfind("ID: ", 0) == 0 || Spaces(raw) < depth * 2) return;
    std::string s = raw.substr(static_cast<size_t>(depth) * 2);
    ++i;
    if (s.rfind("Array<", 0) == 0) {
      size_t lb = s.rfind('[');
      // In "Array<int>[3]" the bracket is at 10, so the element type is the 3 characters from 6
      // and the count is "3".
      std::string elem = s.substr(6, lb - 7);
      std::string n = s.substr(lb + 1, s.size() - lb - 2);
      out.push_back("S size int " + n);
      // Values stand on one line a level deeper, which has neither a type in parentheses nor a
      // data[ index. Otherwise the elements are fields of their own and are read recursively. An
      // empty array has no such line, so its count is tested first.
      bool basic = n != "0" && i < ls.size() && Spaces(ls[i]) == (depth + 1) * 2 &&
                   ls[i].find(" (") == std::string::npos &&
                   ls[i].rfind("data[", Spaces(ls[i])) != static_cast<size_t>(Spaces(ls[i]));
      if (basic) {
        std::string vals;
        std::istringstream vs(ls[i].substr(static_cast<size_t>(Spaces(ls[i]))));
        std::string x;
        while (std::getline(vs, x, ',')) {
          size_t a = x.find_first_not_of(' ');
          // Blanks after the commas are dropped; a part of nothing but blanks becomes an empty
          // value.
          vals += NormValue(elem, x.substr(a == std::string::npos ? x.size() : a)) + ",";
        }
        ++i;
        out.push_back("V data " + elem + " " + vals);
      } else {
        UnityFields(ls, i, depth + 1, "Array", out);
      }
      continue;
    }
    if (s.rfind("rid(", 0) == 0) {  // a managed reference of a version 2 registry
      out.push_back("B data ReferencedObject");
      out.push_back("S rid SInt64 " + s.substr(4, s.find(')') - 4));
      UnityFields(ls, i, depth + 1, "ReferencedObject", out);
      out.push_back("E");
      continue;
    }
    if (s.rfind("data ReferencedObjectData", 0) == 0) {
      out.push_back("B data ReferencedObjectData");
      UnityFields(ls, i, depth + 1, "ReferencedObjectData", out);
      out.push_back("E");
      continue;
    }
    // The type comes before the value here, so the first parenthesis is the right one and later
    // ones belong to the value.
    size_t p = s.find(" (");
    size_t q = s.find(')', p);
    std::string name = s.substr(0, p);
    // Our layout does not number the elements in their names, so the index is dropped.
    if (name.rfind("data[", 0) == 0) name = "data";
    if (InlineKind(parent_type)) name = "?";
    std::string type = s.substr(p + 2, q - p - 2);
    bool has_children = i < ls.size() && !ls[i].empty() && Spaces(ls[i]) > depth * 2;
    // With neither children nor a value, a string is an empty text and any other type an empty
    // block. The token for the empty text ends in a space, just as OursFields builds it.
    if (has_children || q + 1 == s.size()) {
      if (type == "string") {
        out.push_back("S " + name + " string ");
        continue;
      }
      out.push_back("B " + name + " " + type);
      if (type == "ManagedReferencesRegistry") {
        // version, then the references, which our layout holds in a vector.
        UnityFields(ls, i, depth + 1, type, out);
        Tokens& t = out;
        size_t first = 0;
        // Searching backwards finds the opening token of this registry, as the tokens of earlier
        // fields lie before it.
        for (size_t k = t.size(); k-- > 0;) {
          if (t[k] == "B " + name + " " + type) {
            first = k;
            break;
          }
        }
        // This relies on the version being exactly one token; the references begin right behind
        // it.
        size_t refs = first + 2;  // after "B registry" and the version scalar
        int n = 0, level = 0;
        for (size_t k = refs; k < t.size(); ++k) {
          // Counts only blocks opened at level 0, so blocks inside a reference do not add to the
          // size. The tokens B, B, E, E, B, E give 2.
          if (t[k][0] == 'B' && level++ == 0) ++n;
          if (t[k] == "E") --level;
        }
        // Inserted after the counting, since it moves the later tokens. The "E" pushed next closes
        // the vector, and the one after the branch closes the registry.
        t.insert(t.begin() + static_cast<ptrdiff_t>(refs),
                 {"B RefIds vector", "S size int " + std::to_string(n)});
        t.push_back("E");
      } else {
        UnityFields(ls, i, depth + 1, type, out);
      }
      out.push_back("E");
    } else {
      std::string value = s.substr(q + 2);
      out.push_back("S " + name + " " + type + " " + NormValue(type, value));
    }
  }
}

// Lines outside an object are skipped wherever they occur, not just before the first one, because
// UnityFields may stop at a blank line. Fields start at depth 1, with no parent type.
inline Objects ParseUnity(const std::string& text) {
  Objects objs;
  auto ls = Lines(text);
  size_t i = 0;
  while (i < ls.size()) {
    if (ls[i].rfind("ID: ", 0) != 0) {
      ++i;
      continue;
    }
    std::string l = ls[i++];
    size_t sp = l.find(' ', 4);
    Object& o = objs[l.substr(4, sp - 4)];
    o.class_line = l.substr(sp + 1);
    UnityFields(ls, i, 1, "", o.tokens);
  }
  return objs;
}

}  // namespace dumptree
