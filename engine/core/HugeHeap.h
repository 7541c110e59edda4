#pragma once
// The malloc heap on transparent huge pages while a run stays in its first scene.
//
// Handing a process's memory back costs the kernel about a microsecond per page-table entry on the
// machines we run on, and at exit the heap's few megabytes of small blocks (nodes, strings, glyphs)
// were the largest share of the time between the last frame and the process being gone. Mapped in
// 2 MB pages, six megabytes of heap are three entries instead of fifteen hundred.
//
// glibc grows its heap with brk, and the kernel makes each grown piece a mapping of its own without
// the huge-page advice; a 2 MB span that has one small page in it stays in small pages for good.
// So growth asks for 16 MB more than it needs (M_TOP_PAD: untouched, it costs no memory), the first
// growth happens at once, and the advice is renewed whenever the heap's end has moved (once a
// frame, from main), before most of a new piece is touched.
//
// That holds while the heap only grows. From the first scene switch on, the freed scene's holes are
// handed back page by page (giveBackFreedHeap), which huge pages would defeat, and a 16 MB pad would
// keep blocks of 128 KB to 1 MB in the heap instead of their own mappings: endHugeHeap() then puts
// the heap back to glibc's defaults and small pages for good.
namespace eng {

// First thing in main, while the heap is still small. Nothing happens in AddressSanitizer builds,
// whose allocator does not use the brk heap.
void startHugeHeap();
// Advises what the heap has grown by since the last call; one comparison when it has not moved.
void followHugeHeap();
// Back to small pages and glibc's growth pad (at the first scene switch); later calls do nothing.
void endHugeHeap();

}  // namespace eng
