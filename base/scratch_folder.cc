#include "base/scratch_folder.h"

#include <random>
#include <string_view>
#include <system_error>

namespace base {

namespace fs = std::filesystem;

namespace {
constexpr char kPrefix[] = "vren-cli-";
}  // namespace

ScratchFolder::ScratchFolder() {
  const fs::path temp = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    path_ = temp / (kPrefix + std::to_string(random()));
    std::error_code ec;
    // create_directory is false when the name is taken: another job or run has it.
    if (fs::create_directory(path_, ec)) {
      on_interrupt_.emplace(path_);
      return;
    }
    if (ec || attempt > 100) {
      throw fs::filesystem_error("cannot make a cache folder", path_,
                                 ec ? ec : std::make_error_code(std::errc::file_exists));
    }
  }
}

ScratchFolder::~ScratchFolder() {
  on_interrupt_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string WithoutScratchPaths(std::string text) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return text;
  const std::string root = PathToUtf8(temp / kPrefix);
  constexpr std::string_view kMark = "<cache>";
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    size_t end = at + root.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    text.replace(at, end - at, kMark);
    at += kMark.size();
  }
  return text;
}

void RefuseLinkedCache(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder, ec))) {
    throw fs::filesystem_error(
        "the cache folder is a link; the program empties its cache and follows no link "
        "there: replace the link by a folder",
        folder, std::make_error_code(std::errc::too_many_symbolic_link_levels));
  }
}

}  // namespace base
