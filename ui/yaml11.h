// YAML 1.1 reading of plain scalars, and a writer that keeps data intact.
//
// yaml-cpp parses a document into nodes whose scalars are plain text; it does not
// say what a plain scalar means. These helpers resolve a plain scalar by the rules
// of YAML 1.1 (yes/No/ON/off... are booleans, ~ and empty are null, 0x1F and 1_000
// are numbers), and write a node tree back so that it reads back to the same data:
// block style, keys in their stored order, non-ASCII text as itself, booleans as
// true/false, null as null, and strings quoted only when a plain scalar would read
// back as something else.
#pragma once

#include <yaml-cpp/yaml.h>

#include <optional>
#include <string>
#include <string_view>

namespace ui {

enum class PlainScalarKind { Null, Bool, Int, Float, Timestamp, Merge, Value, String };

// What a plain (unquoted, untagged) scalar with this text means under YAML 1.1.
PlainScalarKind ResolvePlainScalar(std::string_view text);

// The boolean that a scalar node stands for: a plain scalar spelled as a YAML 1.1
// boolean, or one tagged !!bool. Anything else (quoted text, numbers, null,
// collections, an undefined node) gives nothing.
std::optional<bool> Yaml11Bool(const YAML::Node& node);

// True when the node is null: undefined, YAML null, or a plain null spelling.
bool IsYamlNull(const YAML::Node& node);

// Writes the node as one block-style document without document markers. Line ends
// are "\n".
std::string EmitYaml(const YAML::Node& node);

}  // namespace ui
