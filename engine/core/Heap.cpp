#include "engine/core/Heap.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own figures (its allocator interface; no header ships with this compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_free_bytes();
#endif

namespace eng {

HeapUse heapUse() {
  HeapUse use;
#if defined(__SANITIZE_ADDRESS__)
  // Every block comes from the sanitizer's allocator; the C library's heap stays empty.
  use.inUse = __sanitizer_get_current_allocated_bytes();
  use.free = __sanitizer_get_free_bytes();
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 m = mallinfo2();
  use.inUse = m.uordblks;
  use.free = m.fordblks;
  use.mapped = m.hblkhd;
#endif
  return use;
}

void giveBackFreedHeap() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  malloc_trim(0);
#endif
}

}  // namespace eng
