// Field values of the objects that the bundle writer serializes.
//
// A Value mirrors a plain description: a scalar given as text (a number, a
// boolean or a string), a byte blob, a list, or a record of named fields. The
// serializer reads it against a type tree and converts each scalar to the
// field's type there, so one Value shape serves the C++ API and the YAML tool.
// Fields that a record leaves out are written as zero (empty strings and
// arrays); fields that the type tree does not have are an error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unity::writer {

class Value {
 public:
  enum class Kind { kNone, kScalar, kBytes, kList, kRecord };
  using Field = std::pair<std::string, Value>;

  Value() = default;
  // Scalars. Floating-point numbers keep the shortest text that reads back to
  // the same double, so a float passed in comes out as the same float.
  Value(const char* text) : kind_(Kind::kScalar), text_(text) {}
  Value(std::string text) : kind_(Kind::kScalar), text_(std::move(text)) {}
  Value(bool b) : kind_(Kind::kScalar), text_(b ? "true" : "false") {}
  Value(int v) : Value(static_cast<long long>(v)) {}
  Value(long v) : Value(static_cast<long long>(v)) {}
  Value(long long v);
  Value(unsigned v) : Value(static_cast<unsigned long long>(v)) {}
  Value(unsigned long v) : Value(static_cast<unsigned long long>(v)) {}
  Value(unsigned long long v);
  Value(float v) : Value(static_cast<double>(v)) {}
  Value(double v);

  static Value Bytes(std::vector<uint8_t> bytes);
  static Value Bytes(std::shared_ptr<const std::vector<uint8_t>> bytes);
  static Value List(std::vector<Value> items);
  static Value Record(std::vector<Field> fields);
  static Value Record(std::initializer_list<Field> fields) {
    return Record(std::vector<Field>(fields));
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const std::vector<uint8_t>& bytes() const;
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Field>& fields() const { return fields_; }
  std::vector<Value>& items() { return items_; }
  std::vector<Field>& fields() { return fields_; }

  // The field named so in a record, or nullptr.
  const Value* Find(const std::string& name) const;
  // Sets (or replaces) a field of a record; a None value becomes a record.
  Value& Set(const std::string& name, Value v);

 private:
  Kind kind_ = Kind::kNone;
  std::string text_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::vector<Value> items_;
  std::vector<Field> fields_;
};

}  // namespace unity::writer
