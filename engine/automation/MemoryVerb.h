#pragma once
// The process's memory as the kernel and the allocator count it, for scripts that measure a session:
//   memory [LABEL]                     one line on stdout and in the log, remembered under LABEL
//   memory MAX_PEAK_MB                 the same line, and the line fails when the peak is over
//   expect-memory peak MAX_MB          fails when the peak resident size so far is over MAX_MB
//   expect-memory growth LABEL MAX_MB  fails when the resident size grew by more than MAX_MB since
//                                      the `memory LABEL` line
// MB are 10^6 bytes, as tools/figures.sh counts them. The line splits the resident size into
// anonymous and file pages and says what malloc holds in use and free, so a log tells a leak (the
// heap in use, the large blocks or the textures grow) from memory kept for reuse (only the
// resident size grows). Under AddressSanitizer the expect lines check nothing: its quarantine
// keeps freed memory on purpose.
#include <cstdint>
#include <optional>

namespace eng::automation {

struct ResidentMemory {
  uint64_t current = 0;  // bytes resident now (VmRSS)
  uint64_t peak = 0;     // the most ever resident (VmHWM)
  uint64_t anon = 0;     // of `current`: anonymous pages (heap, mappings, stacks)
  uint64_t file = 0;     // of `current`: pages of files (the program, shared libraries, mapped files)
  uint64_t shmem = 0;    // of `current`: shared memory
};
// Read from /proc/self/status; nothing where there is no such file.
std::optional<ResidentMemory> residentMemory();

// Adds "memory" and "expect-memory" to the script language (once).
void registerMemoryVerb();

}  // namespace eng::automation
