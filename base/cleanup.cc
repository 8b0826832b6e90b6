#include "base/cleanup.h"

#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace base {

namespace {

struct Registry {
  std::mutex mutex;
  std::multiset<std::filesystem::path> paths;
  bool ending = false;  // removed once: later registrations are not kept
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: used until the very end
  return *registry;
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(std::filesystem::path path) : path_(std::move(path)) {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.ending) r.paths.insert(path_);
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.paths.find(path_);
  if (it != r.paths.end()) r.paths.erase(it);
}

void RemoveRegisteredPaths() {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  r.ending = true;
  for (const std::filesystem::path& path : r.paths) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  r.paths.clear();
}

}  // namespace base
