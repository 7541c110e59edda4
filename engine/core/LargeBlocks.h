#pragma once
// Blocks of a megabyte and more (full-screen canvases and their textures, font files) live in
// their own 2 MB-aligned mappings backed by huge pages where the kernel offers them. A 4 MB canvas
// then costs the kernel two page-table entries instead of a thousand, both when it is first
// touched and when it is given back; at exit, unmapping thousands of small pages was most of the
// time between the last frame and the process being gone.
//
// The C++ allocation operators route such sizes here by themselves (LargeBlocks.cpp replaces the
// plain `operator new`/`operator delete`); SDL's allocations join in with
// `installLargeBlocksForSdl()`, called before SDL allocates anything.
#include <cstddef>

namespace eng {

inline constexpr size_t kLargeBlockMin = size_t(1) << 20;

// A block of at least `bytes` (64-byte aligned), or nullptr when no mapping could be made.
void* allocLargeBlock(size_t bytes);
// True when `p` came from allocLargeBlock and is still held; then it is unmapped.
bool freeLargeBlock(void* p);
// The usable size of a held block, 0 for any other pointer.
size_t largeBlockSize(const void* p);
// How many blocks are held now (for tests and diagnostics).
size_t largeBlocksHeld();
// The bytes their mappings span (whole huge pages: what they keep resident once touched).
size_t largeBlockBytesHeld();

// Gives SDL allocation functions that send large sizes to allocLargeBlock and the rest to malloc.
// Must run before SDL_Init; later calls do nothing.
void installLargeBlocksForSdl();

}  // namespace eng
