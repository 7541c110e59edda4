#include "engine/core/LargeBlocks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

bool hugeAligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & ((uintptr_t(2) << 20) - 1)) == 0; }

// A full-screen picture made through `new` lands in its own block, stays usable to its last byte
// and is given back when dropped; small vectors never do.
TEST(LargeBlocks, LargeVectorsTakeTheirOwnBlockAndGiveItBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer large buffers stay with its allocator, so it sees their overruns";
#endif
  const size_t before = eng::largeBlocksHeld();
  {
    std::vector<uint8_t> canvas(750 * 1334 * 4, 0x5a);
    EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
    EXPECT_TRUE(hugeAligned(canvas.data()));
    EXPECT_EQ(eng::largeBlockSize(canvas.data()), canvas.size());
    EXPECT_EQ(canvas.back(), 0x5a);
    std::vector<uint8_t> small(4096, 1);
    EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
    EXPECT_EQ(eng::largeBlockSize(small.data()), 0u);
  }
  EXPECT_EQ(eng::largeBlocksHeld(), before);
  auto array = std::make_unique<uint32_t[]>(1 << 20);
  EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
  array.reset();
  EXPECT_EQ(eng::largeBlocksHeld(), before);
}

// SDL's own buffers: calloc reads as zeros, realloc keeps the contents across the small/large
// boundary both ways, and free gives blocks back whichever way they were made.
TEST(LargeBlocks, SdlAllocationsKeepTheirContents) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer large buffers stay with its allocator, so it sees their overruns";
#endif
  eng::installLargeBlocksForSdl();
  const size_t before = eng::largeBlocksHeld();

  auto* zeros = static_cast<uint8_t*>(SDL_calloc(3, 1 << 20));
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
  EXPECT_EQ(std::accumulate(zeros, zeros + (3 << 20), 0u), 0u);
  SDL_free(zeros);
  EXPECT_EQ(eng::largeBlocksHeld(), before);

  auto* p = static_cast<uint32_t*>(SDL_malloc(1000 * sizeof(uint32_t)));
  ASSERT_NE(p, nullptr);
  std::iota(p, p + 1000, 7u);
  p = static_cast<uint32_t*>(SDL_realloc(p, 4 << 20));  // grows into a block
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 7u + i);
  p[(4 << 20) / 4 - 1] = 99;
  p = static_cast<uint32_t*>(SDL_realloc(p, 2000 * sizeof(uint32_t)));  // shrinks back to malloc
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(eng::largeBlocksHeld(), before);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 7u + i);
  SDL_free(p);

  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(eng::largeBlocksHeld(), before + 1);
  SDL_FillRect(screen, nullptr, 0xff112233);
  EXPECT_EQ(static_cast<uint32_t*>(screen->pixels)[750 * 1334 - 1], 0xff112233u);
  SDL_FreeSurface(screen);
  EXPECT_EQ(eng::largeBlocksHeld(), before);
}

}  // namespace
