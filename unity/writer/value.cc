/*
 * Builds and edits the values that a serializer reads. Numbers become text as soon as they are
 * constructed, while blobs sit behind a shared pointer, so copying a Value shares its bytes.
 */
#include "unity/writer/value.h"

#include <charconv>
#include <stdexcept>

namespace unity::writer {

Value::Value(long long v) : kind_(Kind::kScalar), text_(std::to_string(v)) {}
Value::Value(unsigned long long v) : kind_(Kind::kScalar), text_(std::to_string(v)) {}

// The shortest form of a double fits easily in 64 characters. to_chars writes no terminator, so
// r.ptr marks the end.
Value::Value(double v) : kind_(Kind::kScalar) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  text_.assign(buf, r.ptr);
}

Value Value::Bytes(std::vector<uint8_t> bytes) {
  return Bytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

Value Value::Bytes(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  Value v;
  v.kind_ = Kind::kBytes;
  // A null pointer becomes an empty blob, so a kBytes value made here has storage.
  v.bytes_ = bytes ? std::move(bytes) : std::make_shared<const std::vector<uint8_t>>();
  return v;
}

Value Value::List(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::kList;
  v.items_ = std::move(items);
  return v;
}

Value Value::Record(std::vector<Field> fields) {
  Value v;
  v.kind_ = Kind::kRecord;
  v.fields_ = std::move(fields);
  return v;
}

const std::vector<uint8_t>& Value::bytes() const {
  static const std::vector<uint8_t> kEmpty;
  return bytes_ ? *bytes_ : kEmpty;
}

const Value* Value::Find(const std::string& name) const {
  for (const auto& [k, v] : fields_)
    if (k == name) return &v;
  return nullptr;
}

Value& Value::Set(const std::string& name, Value v) {
  if (kind_ == Kind::kNone) kind_ = Kind::kRecord;
  if (kind_ != Kind::kRecord) throw std::logic_error("Value::Set on a value that is not a record");
  for (auto& [k, old] : fields_)
    if (k == name) return old = std::move(v);
  // Appending may move the fields, so references returned by earlier Set calls can dangle.
  fields_.emplace_back(name, std::move(v));
  return fields_.back().second;
}

}  // namespace unity::writer
