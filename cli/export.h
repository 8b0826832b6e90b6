// `vren-cli export`: every painting's whole picture and its faces (batch/export.h).
#pragma once

#include <ostream>

#include "bundle/reader.h"
#include "cli/options.h"

namespace cli {

// Runs `export`: finds the paintings of the request's paths, writes each one's
// pictures (its bundles read with `reader`) on the request's workers while `out` shows the progress (a bar when
// `bar`), then the summary: done, up to date, skipped and failed, each with its
// reason. With dry_run, lists what each painting would write instead. Returns the
// exit status (1 when a painting failed or a path gave none).
int RunExport(const ExportRequest& request, const bundle::Reader& reader, std::ostream& out,
              std::ostream& err, bool bar, int columns);

}  // namespace cli
