// libFuzzer target: the UnityFS archive reader.
#include <cstddef>
#include <cstdint>

#include "unity/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unity::ArchiveLimits limits;
  limits.max_total_size = 64 << 20;  // stay inside the fuzzer's memory limit
  try {
    unity::Archive a = unity::ReadArchive({data, size}, limits);
    (void)a;
  } catch (const unity::FormatError&) {
  }
  return 0;
}
