// `vren-cli merge`: the painting merge of each bundle, on a number of workers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bundle/reader.h"
#include "cli/options.h"
#include "cli/pool.h"

namespace cli {

// One bundle to merge.
struct MergeJob {
  std::string bundle;
  bool from_folder = false;  // found in a folder: a bundle that is no painting to merge
                             // (no layers, texture bundles missing) is skipped, not failed
  std::string images;        // the folder of the layer pictures
  bool from_bundles = false; // the pictures from the texture bundles instead
  std::string output;        // the folder the merged picture goes to
};

// The merge of one painting bundle, as the painting tab does it: the analysis (with
// a cache folder of the job's own, its bundles read with `reader`), each layer's picture images/<layer name>.png
// loaded in layer order (or, from_bundles, each read from its texture bundle as the
// painting tab's one-click loading reads it), the merged picture saved as
// output/<bundle>_group.png.
// A step that cannot go on ends the job as failed with the reason; the output file
// is then left as it was.
Outcome MergeBundle(const bundle::Reader& reader, const MergeJob& job);

// Runs `merge`: finds the bundles, merges them (MergeBundle with `reader`) on the
// request's workers while
// `out` shows the progress (a bar when `bar`), then the summary. Returns the exit
// status.
int RunMerge(const MergeRequest& request, const bundle::Reader& reader, std::ostream& out,
             bool bar, int columns);

}  // namespace cli
