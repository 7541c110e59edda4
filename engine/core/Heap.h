#pragma once
// What malloc holds, and handing its freed pages back to the kernel.
//
// The heap only shrinks from its top. A scene switch frees a whole scene's small blocks (nodes,
// components, strings, parsed files) while the next scene, built in the background beside it, has
// already placed long-lived blocks above them: the freed space is left as holes that stay resident
// until reused. Match after match the holes grew by about half a megabyte each, which showed as a
// resident size that kept climbing while the bytes in use stayed flat. giveBackFreedHeap() after a
// switch returns the holes' pages; the addresses stay reserved and fault back in when reused.
#include <cstddef>

namespace eng {

struct HeapUse {
  size_t inUse = 0;   // handed out by malloc and not freed, in its arenas (what a leak grows)
  size_t free = 0;    // freed and kept by malloc for reuse; resident until given back or reused
  size_t mapped = 0;  // blocks malloc placed in mappings of their own (given back when freed)
};
// All zeros where the C library does not say.
HeapUse heapUse();

// Returns the pages of malloc's free space to the kernel, in every arena. Costs a walk of the free
// lists (about a millisecond for the game's heap): for scene switches, not for every frame.
void giveBackFreedHeap();

}  // namespace eng
