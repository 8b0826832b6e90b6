// The program keeps paths as UTF-8 text (settings, dialogs, logs); the system
// takes them in its own encoding. These two convert at that border.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// The path named by the UTF-8 text.
std::filesystem::path PathFromUtf8(std::string_view text);

// The path as UTF-8 text.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace base
