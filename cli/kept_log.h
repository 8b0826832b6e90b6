// The job log of the commands: bundle::KeptLog.
#pragma once

#include "bundle/kept_log.h"

namespace cli {

using bundle::KeptLog;

}  // namespace cli
