// Checks that what a reader gives back holds every value a description gave.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "unity/serialized_file.h"
#include "unity/writer/value.h"

namespace writertest {

// Compares the value tree given to the writer with the field tree a reader returns, and reports
// each difference with a path such as "GameObject 5.m_Name". ExpectHolds walks the description, so
// fields that were read but never described go unchecked. Numbers meet as text: ScalarText prints
// what was read, and Normalised brings the description's text into the same form. A failed ASSERT
// leaves only the current call, so the caller goes on with the next sibling.
inline std::string ScalarText(const unity::Scalar& s) {
  switch (s.kind) {
    case unity::Scalar::Kind::kSigned:
      return std::to_string(s.i);
    case unity::Scalar::Kind::kBool:
    case unity::Scalar::Kind::kUnsigned:
      return std::to_string(s.u);
    case unity::Scalar::Kind::kFloat: {
      // to_chars writes the shortest text that reads back to the same float and adds no
      // terminator, so the string ends at the returned pointer.
      char b[32];
      return std::string(b, std::to_chars(b, b + 32, s.f).ptr);
    }
    case unity::Scalar::Kind::kDouble: {
      char b[32];
      return std::string(b, std::to_chars(b, b + 32, s.d).ptr);
    }
  }
  return "?";
}

// The description's scalar text as the reader would print it back.
inline std::string Normalised(const std::string& text, const unity::Scalar& like) {
  if (text == "true") return "1";
  if (text == "false") return "0";
  // The text is parsed and printed again as a float, so "0.10" and "0.1" both become "0.1".
  if (like.kind == unity::Scalar::Kind::kFloat) {
    float f = 0;
    std::from_chars(text.data(), text.data() + text.size(), f);
    char b[32];
    return std::string(b, std::to_chars(b, b + 32, f).ptr);
  }
  return text;
}

// Every field given in `want` is present in `got` with the same value.
inline void ExpectHolds(const unity::writer::Value& want, const unity::Field& got,
                        const std::string& where) {
  using K = unity::writer::Value::Kind;
  using F = unity::Field::Kind;
  switch (want.kind()) {
    // Nothing was described here, so whatever was read is accepted.
    case K::kNone:
      return;
    case K::kScalar:
      if (got.kind == F::kString) {
        EXPECT_EQ(got.text, want.text()) << where;
      } else if (got.kind == F::kScalar) {
        EXPECT_EQ(ScalarText(got.scalar), Normalised(want.text(), got.scalar)) << where;
      } else if (const unity::Field* id = got.Find("m_PathID")) {
        // A bare number given for an object reference means its PathID; m_FileID is not compared.
        ExpectHolds(want, *id, where + ".m_PathID");
      } else {
        ADD_FAILURE() << where << ": scalar given, " << got.type << " read";
      }
      return;
    case K::kBytes:
      ASSERT_EQ(got.kind, F::kBytes) << where;
      EXPECT_TRUE(got.bytes == want.bytes()) << where << ": bytes differ";
      return;
    case K::kList:
      // A byte array may be described as a list of numbers, compared one by one as decimal text.
      if (got.kind == F::kBytes) {
        ASSERT_EQ(got.bytes.size(), want.items().size()) << where;
        for (size_t i = 0; i < got.bytes.size(); ++i)
          EXPECT_EQ(std::to_string(got.bytes[i]), want.items()[i].text()) << where;
        return;
      }
      // Equal sizes are required before the loop, which indexes both lists together.
      ASSERT_EQ(got.children.size(), want.items().size()) << where << " (" << got.type << ")";
      for (size_t i = 0; i < got.children.size(); ++i)
        ExpectHolds(want.items()[i], got.children[i], where + "[" + std::to_string(i) + "]");
      return;
    case K::kRecord:
      // Each map entry is a pair, key first and value second. Entries are matched by position, so
      // their order counts.
      if (got.kind == F::kArray) {  // a map given as a record
        ASSERT_EQ(got.children.size(), want.fields().size()) << where;
        for (size_t i = 0; i < got.children.size(); ++i) {
          ASSERT_EQ(got.children[i].children.size(), 2u) << where;
          EXPECT_EQ(got.children[i].children[0].text, want.fields()[i].first) << where;
          ExpectHolds(want.fields()[i].second, got.children[i].children[1],
                      where + "[" + want.fields()[i].first + "]");
        }
        return;
      }
      // Fields are looked up by name, so their order does not matter here.
      for (const auto& [name, v] : want.fields()) {
        const unity::Field* f = got.Find(name);
        ASSERT_NE(f, nullptr) << where << ": no field " << name;
        ExpectHolds(v, *f, where + "." + name);
      }
      return;
  }
}

}  // namespace writertest
