// What the program removes when it is interrupted: the folders of its own that it
// is working in (a job's cache folder, a bundle's unpacked folder). An object
// registers its path for as long as it lives; the program's interrupt handling (a
// signal, or Ctrl+C on a console) removes every path registered at that moment and
// then ends the program. Nothing else is ever removed by it.
//
// Thread safety: registering, unregistering and removing may happen on any thread
// at once.
#pragma once

#include <filesystem>

namespace base {

// Registers `path` while it lives; destroyed, it unregisters it (removing nothing).
// The path is removed on an interrupt only when it is still registered, that is,
// still the program's own. Registrations of the same path count separately.
class RemovedOnInterrupt {
 public:
  explicit RemovedOnInterrupt(std::filesystem::path path);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

 private:
  std::filesystem::path path_;
};

// Removes every registered path with all its contents (errors ignored) and keeps
// any new registration from taking effect: for the interrupt handling just before
// the program ends.
void RemoveRegisteredPaths();

// Makes an interrupt (SIGINT, SIGTERM or SIGHUP; Ctrl+C, Ctrl+Break or closing the
// console on Windows) remove the registered paths (RemoveRegisteredPaths) before the
// program ends as the interrupt would have ended it. Call once, early in main.
void RemoveOwnFoldersOnInterrupt();

}  // namespace base
