#include "engine/core/Heap.h"

#include <malloc.h>

namespace eng {

HeapUse heapUse() {
  HeapUse use;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 m = mallinfo2();
  use.inUse = m.uordblks;
  use.free = m.fordblks;
  use.mapped = m.hblkhd;
#endif
  return use;
}

void giveBackFreedHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace eng
