// `vren-cli faces`: the face splicing of one painting, every face or the chosen ones.
#pragma once

#include <ostream>

#include "bundle/reader.h"
#include "cli/options.h"

namespace cli {

// Runs `faces` as the face tab does it, the bundles read with `reader`: the analysis
// of the painting bundle (with a cache folder of the run's own), the main painting on the main node's canvas, the
// faces from the face bundle or the face picture, each composed at the face's paste
// point with the request's corrections, and each picture saved. With one face to
// write it is <bundle>_exp.png, as the window names it; with more, each is
// <bundle>_exp_<face>.png. The pictures are written on the request's workers while
// `out` shows the progress (a bar when `bar`), then the summary. A face of the bundle
// that cannot be decoded is not written: the summary lists it as skipped with the
// reason, the others are written, and the exit status is 1. A step before the
// writing that cannot go on ends the run with the reason on `err`. Returns the exit
// status.
int RunFaces(const FacesRequest& request, const bundle::Reader& reader, std::ostream& out,
             std::ostream& err, bool bar, int columns);

}  // namespace cli
