// The commands' cache folders: base::ScratchFolder.
#pragma once

#include "base/scratch_folder.h"

namespace cli {

using base::ScratchFolder;
using base::WithoutScratchPaths;

}  // namespace cli
