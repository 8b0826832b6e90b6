// libFuzzer target: the SerializedFile reader, its type trees and the text dump.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unity/serialized_file.h"
#include "unity/text_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    unity::SerializedFile f = unity::ParseSerializedFile(std::vector<uint8_t>(data, data + size));
    // A small allowance: a file made to expand then fails after a megabyte of text
    // instead of the tools' 64 MiB, which would take the fuzzer a minute each time.
    std::string text = unity::TextDump(f, uint64_t{1} << 20);
    for (const auto& o : f.objects) {
      try {
        unity::ReadObjectTree(f, o);
      } catch (const unity::FormatError&) {
      }
    }
  } catch (const unity::FormatError&) {
  }
  return 0;
}
