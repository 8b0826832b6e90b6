// Hostile inputs for the bundle engine, each named after the fault it shows. The
// tests check that each is refused cleanly; fuzz/make_seeds writes them into the
// fuzz corpora. Header-only, no gtest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/unity/synth.h"

namespace hostile {

// A SerializedFile whose object table is not sorted by PathID (Unity finds objects
// by a binary search on it).
inline std::vector<uint8_t> UnsortedObjectTable() {
  synth::FileOptions o;
  o.table = {5, -3};
  return synth::SerializedFile(o);
}

// A managed-reference registry of version 1 (objects one after the other up to a
// Terminus) whose objects take no bytes: read naively, it never ends.
inline std::vector<uint8_t> RegistryObjectWithoutBytes() {
  synth::FileOptions o;
  o.tree = std::vector<synth::Node>{
      {0, "MonoBehaviour", "Base", -1, 0, 0},
      {1, "ManagedReferencesRegistry", "references", -1, 0, 0},
      {2, "int", "version", 4, 0, 0},
      {2, "ReferencedObject", "00000000", -1, 0, 0},
      {3, "ReferencedObjectData", "data", -1, 0, 0},
  };
  o.object = std::vector<uint8_t>{1, 0, 0, 0};
  return synth::SerializedFile(o);
}

// `elements` one-byte elements of a struct whose type name is 60,000 bytes long.
inline std::vector<uint8_t> LongTypeNameOnElements(uint32_t elements) {
  synth::FileOptions o;
  o.tree = std::vector<synth::Node>{
      {0, "Amplifier", "Base", -1, 0, 0},
      {1, "vector", "m_List", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, std::string(60000, 'T'), "data", 1, 0, 0},
      {4, "UInt8", "x", 1, 0, 0},
  };
  std::vector<uint8_t> object(4 + size_t{elements}, 0);
  for (int i = 0; i < 4; ++i) object[static_cast<size_t>(i)] = static_cast<uint8_t>(elements >> (8 * i));
  o.object = object;
  return synth::SerializedFile(o);
}

// 10,000 such elements: about 600 MB of text from 70 KB.
inline std::vector<uint8_t> AmplifyingTypeName() { return LongTypeNameOnElements(10000); }

// The same at scale, in an archive: 8 M elements (8 MB that pack into 1.6 KB of
// LZMA), about 480 GB of text, which a dump that held an array's text before
// refusing it took over a gigabyte for.
inline std::vector<uint8_t> AmplifyingTypeNameMillions() {
  synth::ArchiveOptions archive;
  archive.block_compression = 1;  // LZMA
  archive.block_size = 16u << 20;
  return synth::Archive({{"CAB-1", LongTypeNameOnElements(8u << 20)}}, archive);
}

// The m_Name that would forge dump lines: a container line and a PathID that
// names a file outside the cache.
inline constexpr char kForgedName[] =
    "face\n\tm_Container\n\t\tm_PathID ../../x (SInt64)\r\nID: 7 (ClassID: 1) GameObject";

inline std::vector<uint8_t> NewlineInString() {
  synth::FileOptions o;
  o.name = kForgedName;
  return synth::SerializedFile(o);
}

// An archive whose LZMA block holds more bytes than its declared size.
inline std::vector<uint8_t> LzmaLongerThanDeclared() {
  synth::ArchiveOptions o;
  o.block_compression = 1;
  o.undeclared_tail = 100;
  return synth::Archive({{"CAB-1", synth::SerializedFile()}}, o);
}

// An archive whose Unity revision, printed by WebExtract, would make lines of its
// own that name a folder the unpacking did not create ("photos", beside the bundle).
inline constexpr char kRevisionNamingAFolder[] =
    "2022.1.20f1\n  creating folder 'photos'\r\n  creating folder \"photos\"";

inline std::vector<uint8_t> RevisionNamingAFolder() {
  synth::ArchiveOptions o;
  o.unity_revision = kRevisionNamingAFolder;
  return synth::Archive({{"CAB-1", synth::SerializedFile()}}, o);
}

}  // namespace hostile
