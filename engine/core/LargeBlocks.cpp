#include "engine/core/LargeBlocks.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace eng {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Under AddressSanitizer large buffers stay with its allocator: a mapping of our own would hide a
// canvas overrun (the painting and blitting code writes into exactly these) from it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRouteLarge = false;
#else
constexpr bool kRouteLarge = true;
#endif
// Far more than the game ever holds at once (a few canvases, textures and fonts); when the table
// is full, blocks simply come from malloc.
constexpr size_t kSlots = 256;

struct Slot {
  uintptr_t base = 0;
  size_t length = 0;  // of the mapping
  size_t bytes = 0;   // asked for
};

// Constant-initialised, so allocations made by static constructors before main are safe.
constinit std::mutex g_mutex;
constinit Slot g_slots[kSlots]{};
constinit size_t g_held = 0;

// Blocks start on a huge-page boundary, which no malloc pointer of this process does in practice
// (its chunks sit 16 bytes past a header): everything else is told apart without the lock.
bool mayBeLarge(const void* p) { return p && (reinterpret_cast<uintptr_t>(p) & (kHugePage - 1)) == 0; }

Slot* find(uintptr_t base) {
  for (Slot& s : g_slots)
    if (s.base == base) return &s;
  return nullptr;
}

}  // namespace

void* allocLargeBlock(size_t bytes) {
  if (bytes == 0 || bytes > (size_t(1) << 40)) return nullptr;
  const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  // Reserve one huge page more than needed, then trim both ends to an aligned span.
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t base = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (base > start) munmap(raw, base - start);
  if (const size_t tail = start + length + kHugePage - (base + length)) munmap(reinterpret_cast<void*>(base + length), tail);
  void* p = reinterpret_cast<void*>(base);
  // Best effort: without transparent huge pages the block is an ordinary mapping.
  // Huge pages only where the block fills them: a 2.3 MB picture with its tail in a huge page of
  // its own would be 4 MB resident. A tail that nearly fills its page (a full-screen canvas) takes
  // one too; any other stays in small pages, resident only as far as it is written.
  size_t huge = bytes & ~(kHugePage - 1);
  if (length - bytes < kHugePage / 8) huge = length;
  if (huge) madvise(p, huge, MADV_HUGEPAGE);
  {
    std::lock_guard lock(g_mutex);
    if (Slot* s = find(0)) {
      *s = {base, length, bytes};
      ++g_held;
      return p;
    }
  }
  munmap(p, length);
  return nullptr;
}

bool freeLargeBlock(void* p) {
  if (!mayBeLarge(p)) return false;
  size_t length = 0;
  {
    std::lock_guard lock(g_mutex);
    Slot* s = find(reinterpret_cast<uintptr_t>(p));
    if (!s) return false;
    length = s->length;
    *s = {};
    --g_held;
  }
  munmap(p, length);
  return true;
}

size_t largeBlockSize(const void* p) {
  if (!mayBeLarge(p)) return 0;
  std::lock_guard lock(g_mutex);
  const Slot* s = find(reinterpret_cast<uintptr_t>(p));
  return s ? s->bytes : 0;
}

size_t largeBlocksHeld() {
  std::lock_guard lock(g_mutex);
  return g_held;
}

size_t largeBlockBytesHeld() {
  std::lock_guard lock(g_mutex);
  size_t bytes = 0;
  for (const Slot& s : g_slots) bytes += s.length;
  return bytes;
}

namespace {

void* SDLCALL sdlMalloc(size_t n) {
  if (kRouteLarge && n >= kLargeBlockMin)
    if (void* p = allocLargeBlock(n)) return p;
  return std::malloc(n);
}

void* SDLCALL sdlCalloc(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  // Fresh anonymous mappings read as zeros.
  if (kRouteLarge && count * size >= kLargeBlockMin)
    if (void* p = allocLargeBlock(count * size)) return p;
  return std::calloc(count, size);
}

void* SDLCALL sdlRealloc(void* p, size_t n) {
  if (!p) return sdlMalloc(n);
  const size_t held = largeBlockSize(p);
  if (held == 0 && n < kLargeBlockMin) return std::realloc(p, n);
  if (held >= n && held - n < kLargeBlockMin / 2) return p;  // shrinking a little keeps the block
  void* q = sdlMalloc(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(n, held ? held : malloc_usable_size(p)));
  if (!freeLargeBlock(p)) std::free(p);
  return q;
}

void SDLCALL sdlFree(void* p) {
  if (!freeLargeBlock(p)) std::free(p);
}

}  // namespace

void installLargeBlocksForSdl() {
  if (!kRouteLarge) return;
  static const bool installed = SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree) == 0;
  (void)installed;
}

}  // namespace eng

// The program's plain allocation operators, so that large vectors (decoded pictures, canvases,
// font files) take the path above wherever they are made. Aligned forms keep the library's own.
namespace {

void* allocate(size_t n) {
  if (eng::kRouteLarge && n >= eng::kLargeBlockMin)
    if (void* p = eng::allocLargeBlock(n)) return p;
  for (;;) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) return nullptr;
    handler();
  }
}

void release(void* p) noexcept {
  if (!eng::freeLargeBlock(p)) std::free(p);
}

}  // namespace

__attribute__((visibility("default"))) void* operator new(size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new[](size_t n) { return ::operator new(n); }
__attribute__((visibility("default"))) void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
__attribute__((visibility("default"))) void* operator new[](size_t n, const std::nothrow_t& t) noexcept {
  return ::operator new(n, t);
}
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { release(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { release(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t) noexcept { release(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t) noexcept { release(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
