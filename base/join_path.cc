/*
 * Copies the folder, adds a separator where one is needed and appends the file name, without
 * checking or normalizing either.
 */
#include "base/join_path.h"

#include <filesystem>

namespace base {

std::string JoinPath(std::string_view folder, std::string_view file_name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
  // Windows accepts both slashes, so "out/" gets no backslash.
  auto ends_in_separator = [](char c) { return c == '\\' || c == '/'; };
#else
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  auto ends_in_separator = [](char c) { return c == kSeparator; };
#endif
  std::string out(folder);
  if (!out.empty() && !ends_in_separator(out.back())) out += kSeparator;
  out.append(file_name);
  return out;
}

}  // namespace base
