#include "engine/core/HugeHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace eng {
namespace {

constexpr size_t kGrowthPad = size_t(16) << 20;
constexpr int kDefaultTopPad = 128 * 1024;  // glibc's own
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux 6.1; older kernels refuse it and the span stays as it is
#endif
uintptr_t g_start = 0;        // the first page of the heap that is ours to advise
uintptr_t g_advisedEnd = 0;   // the heap's end when it was last advised

uintptr_t heapEnd() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

}  // namespace

void followHugeHeap() {
  if (!g_start) return;
  const uintptr_t end = heapEnd();
  if (end == g_advisedEnd) return;
  // Best effort: without transparent huge pages the heap is what it always was.
  if (end > g_start) madvise(reinterpret_cast<void*>(g_start), end - g_start, MADV_HUGEPAGE);
  g_advisedEnd = end;
}

void endHugeHeap() {
  if (!g_start) return;
  mallopt(M_TOP_PAD, kDefaultTopPad);
  const uintptr_t end = heapEnd();
  if (end > g_start) madvise(reinterpret_cast<void*>(g_start), end - g_start, MADV_NOHUGEPAGE);
  g_start = g_advisedEnd = 0;
}

void startHugeHeap() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#else
  static bool started = false;
  if (started) return;
  started = true;
  const uintptr_t end = heapEnd();
  if (end == uintptr_t(-1)) return;
  // Huge pages cover aligned 2 MB spans. The heap is moved up to the next boundary (the skipped
  // space is never touched, so it costs nothing, and glibc steps over a foreign brk by design);
  // what static constructors put below it stays in small pages.
  g_start = (end + kHugePage - 1) & ~(kHugePage - 1);
  if (g_start > end && sbrk(intptr_t(g_start - end)) == reinterpret_cast<void*>(-1)) {
    g_start = 0;
    return;
  }
  mallopt(M_TOP_PAD, int(kGrowthPad));
  // Grow now, with blocks small enough never to be mapped on their own, and advise the pad before
  // the scene's allocations land in it. Freed, they go back to the top of the heap, which keeps the
  // pad instead of trimming it.
  void* blocks[512];
  int n = 0;
  while (n < 512 && heapEnd() <= g_start)
    if (!(blocks[n++] = std::malloc(4000))) break;
  followHugeHeap();
  while (n) std::free(blocks[--n]);
  // glibc wrote its headers into the first span before the advice was there, which would keep it in
  // small pages: it is rebuilt as one huge page now, while it holds a few of them.
  madvise(reinterpret_cast<void*>(g_start), kHugePage, kCollapse);
#endif
}

}  // namespace eng
