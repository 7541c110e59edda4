#pragma once
// The malloc heap on transparent huge pages.
//
// Handing a process's memory back costs the kernel about a microsecond per page-table entry on the
// machines we run on, and at exit the heap's few megabytes of small blocks (nodes, strings, glyphs)
// were the largest share of the time between the last frame and the process being gone. Mapped in
// 2 MB pages, six megabytes of heap are three entries instead of fifteen hundred.
//
// glibc grows its heap with brk, and the kernel makes each grown piece a mapping of its own without
// the huge-page advice; a 2 MB span that has one small page in it stays in small pages for good.
// So every growth asks for 16 MB more than it needs (M_TOP_PAD: untouched, it costs no memory), the
// first one happens at once, and the advice is renewed whenever the heap's end has moved (once a
// frame, from main), before most of a new piece is touched.
namespace eng {

// First thing in main, while the heap is still small. Nothing happens in AddressSanitizer builds,
// whose allocator does not use the brk heap.
void startHugeHeap();
// Advises what the heap has grown by since the last call; one comparison when it has not moved.
void followHugeHeap();

}  // namespace eng
