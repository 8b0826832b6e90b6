// Writes the seed corpus: small synthetic archives and SerializedFiles, and the
// hostile inputs the tests refuse, each under the name of its fault.
#include <fstream>
#include <string>

#include "tests/unity/hostile.h"
#include "tests/unity/synth.h"

// The stream creates a missing file but not a missing folder, so serialized and archive must
// already exist under the target directory. Binary mode keeps newline bytes from being translated
// on platforms that do so for text.
static void Save(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "corpus";
  for (uint32_t v : {14u, 15u, 17u, 19u, 21u, 22u}) {
    synth::FileOptions o;
    o.version = v;
    // One version of the six is written big-endian, so the corpus holds both byte orders.
    o.big_endian = v == 17;
    Save(dir + "/serialized/v" + std::to_string(v), synth::SerializedFile(o));
  }
  auto sf = synth::SerializedFile();
  int i = 0;
  for (uint32_t c : {0u, 1u, 2u, 3u}) {
    // Four compressions times two table positions give a0 to a7; c = 2 with the table at the end
    // is a5.
    for (bool end : {false, true}) {
      synth::ArchiveOptions o;
      o.block_compression = c;
      // The table uses the blocks' compression except for 1, where it falls back to 0.
      o.table_compression = c == 1 ? 0 : c;
      o.table_at_end = end;
      o.format_version = end ? 6 : 8;
      o.padding = !end;
      o.block_size = 256;
      Save(dir + "/archive/a" + std::to_string(i++),
           synth::Archive({{"CAB-x", sf}, {"CAB-x.resS", {1, 2, 3}, 0}}, o));
    }
  }
  Save(dir + "/serialized/unsorted_object_table", hostile::UnsortedObjectTable());
  Save(dir + "/serialized/registry_object_without_bytes", hostile::RegistryObjectWithoutBytes());
  Save(dir + "/serialized/amplifying_type_name", hostile::AmplifyingTypeName());
  Save(dir + "/serialized/newline_in_string", hostile::NewlineInString());
  Save(dir + "/archive/lzma_longer_than_declared", hostile::LzmaLongerThanDeclared());
}
