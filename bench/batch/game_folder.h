// A generated AssetBundles folder like the current game's, for the export benchmark:
// `painting/` with the painting bundles and their texture bundles, `paintingface/`
// with the face bundles, every bundle in the current form (UnityFS format 8,
// SerializedFile 22, texture bundles named by their CAB file, textures in the .resS).
//
// Painting i of n (deterministic from i and the seed):
// - i % 3 == 0: a painting with a "layers" node of 3 to 5 layers over its base (4 to
//   6 in all), some packed with a mesh (ETC2), some plain (RGBA32), some scaled or
//   stretched, some reaching past the base's edges;
// - otherwise, as most of the game's paintings: no layers, the main node's whole
//   picture one sprite packed with a mesh (ETC2 RGBA8) that restores a little smaller
//   than the node (which is 853 x 1024 scaled up by 1.1 to 1.5), laid at its
//   bottom-left corner;
// - i % 3 != 1: a "face" node and a face bundle of 6 to 12 ETC2 faces.
// The pictures are smooth shapes with soft alpha edges and a little grain, so that
// they compress and resample roughly as paintings do.
//
// Thread safety: the functions keep no state; WriteGameFolder uses its own threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct GameFolderOptions {
  int paintings = 300;
  uint32_t seed = 1;
  int threads = 5;  // for writing (the ETC2 encoding takes most of it)
};

// The name of the cached folder for these options: it changes with every option
// that changes the bundles, and with the generator's own version.
std::string GameFolderKey(const GameFolderOptions& options);

// What one painting of the folder is.
struct PaintingPlan {
  std::string name;   // the bundle's file name
  int layers = 0;     // layers besides the base; 0: no "layers" node
  int faces = 0;      // faces in its face bundle; 0: no face bundle
  int node_width = 0, node_height = 0;  // the main node
};
std::vector<PaintingPlan> PlanGameFolder(const GameFolderOptions& options);

// The AssetBundles folder for `options` below `cache` (cache/<key>/AssetBundles),
// written first when it is not there: into a folder of this run's own beside it,
// renamed into place once complete (a run that is stopped leaves that folder, which
// no later run uses). Throws on failure.
std::filesystem::path GameFolder(const std::filesystem::path& cache,
                                 const GameFolderOptions& options);

}  // namespace bench
