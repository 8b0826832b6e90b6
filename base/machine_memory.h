// How much memory the machine has, for sizing work to it.
#pragma once

#include <cstdint>

namespace base {

// The machine's physical memory in bytes; 0 when the system does not say.
// Thread-safe.
uint64_t MachineMemory();

}  // namespace base
