#pragma once
// The process's resident memory as the kernel counts it, for scripts that measure a session:
// `memory [MAX_PEAK_MB]` prints the current and the peak resident size and fails the line when the
// peak is over MAX_PEAK_MB (MB are 10^6 bytes, as tools/figures.sh counts them).
#include <cstdint>
#include <optional>

namespace eng::automation {

struct ResidentMemory {
  uint64_t current = 0;  // bytes resident now (VmRSS)
  uint64_t peak = 0;     // the most ever resident (VmHWM)
};
// Read from /proc/self/status; nothing where there is no such file.
std::optional<ResidentMemory> residentMemory();

// Adds "memory" to the script language (once).
void registerMemoryVerb();

}  // namespace eng::automation
