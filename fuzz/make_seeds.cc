// Writes the seed corpus: small synthetic archives and SerializedFiles, and the
// hostile inputs the tests refuse, each under the name of its fault.
#include <fstream>
#include <string>

#include "tests/bundle/mesh_dumps.h"
#include "tests/image/hostile_meshes.h"
#include "tests/unity/hostile.h"
#include "tests/unity/synth.h"

// Builds inputs in memory and writes each to its own file under a target folder, with one
// subfolder per kind of input. main first writes synthetic variants that differ in version, byte
// order and compression, then the hostile inputs and the mesh inputs, all through the two Save
// overloads. An ofstream creates no folders, so serialized, archive, mesh_decode and mesh_restore
// must exist before the run.
static void Save(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Copies the characters byte for byte; the binary mode of the other overload then keeps each
// newline as it is on every platform.
static void Save(const std::string& path, const std::string& text) {
  Save(path, std::vector<uint8_t>(text.begin(), text.end()));
}

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "corpus";
  for (uint32_t v : {14u, 15u, 17u, 19u, 21u, 22u}) {
    synth::FileOptions o;
    o.version = v;
    o.big_endian = v == 17;
    Save(dir + "/serialized/v" + std::to_string(v), synth::SerializedFile(o));
  }
  auto sf = synth::SerializedFile();
  int i = 0;
  // Four compression codes times two layouts give a0 to a7: code 2 with the table at the end is a5
  // (2 * 2 + 1).
  for (uint32_t c : {0u, 1u, 2u, 3u}) {
    for (bool end : {false, true}) {
      synth::ArchiveOptions o;
      o.block_compression = c;
      // Code 1 is used for the blocks alone, with the table left at code 0; codes 0, 2 and 3 apply
      // to both.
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
  Save(dir + "/archive/revision_naming_a_folder", hostile::RevisionNamingAFolder());
  Save(dir + "/archive/amplifying_type_name_millions", hostile::AmplifyingTypeNameMillions());

  Save(dir + "/mesh_decode/one_triangle", meshdumps::OneTriangle());
  Save(dir + "/mesh_decode/index_buffer_named_over_and_over",
       meshdumps::IndexBufferNamedOverAndOver(8));
  hostile::MeshArrays pieces;
  pieces.Quad(0, 0, 5, 3);
  pieces.Quad(5, 0, 9, 6);
  Save(dir + "/mesh_restore/two_pieces", hostile::MeshRestoreInput(pieces, 16, 8));
  Save(dir + "/mesh_restore/overdraw_quads",
       hostile::MeshRestoreInput(hostile::OverdrawQuads(100, 256), 4, 4));
  Save(dir + "/mesh_restore/slivers_painting_nothing",
       hostile::MeshRestoreInput(hostile::SliversPaintingNothing(1000, 256), 4, 4));
  Save(dir + "/mesh_restore/row_bomb", hostile::MeshRestoreInput(hostile::RowBomb(1e9f), 4, 4));
}
