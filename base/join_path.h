// A folder and a file name joined as text: where an output picture goes, where a
// texture bundle is looked for.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The folder, a separator, the file name; all UTF-8 text. The separator is a
// backslash on Windows and the platform's own elsewhere. Without a folder (empty
// text) it is the file name alone, in the working folder; a folder that already
// ends in a separator gets no second one.
std::string JoinPath(std::string_view folder, std::string_view file_name);

}  // namespace base
