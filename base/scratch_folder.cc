#include "base/scratch_folder.h"

#include <random>
#include <system_error>

namespace base {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  const fs::path temp = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    path_ = temp / ("vren-cli-" + std::to_string(random()));
    std::error_code ec;
    // create_directory is false when the name is taken: another job or run has it.
    if (fs::create_directory(path_, ec)) return;
    if (ec || attempt > 100) {
      throw fs::filesystem_error("cannot make a cache folder", path_,
                                 ec ? ec : std::make_error_code(std::errc::file_exists));
    }
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace base
