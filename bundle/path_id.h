// PathIDs as text: the only text taken from a dump that may become a file name.
#pragma once

#include <string_view>

namespace bundle {

// Whether text is a PathID as dumps write it: an optional "-", then decimal digits.
bool IsPathId(std::string_view text);

}  // namespace bundle
