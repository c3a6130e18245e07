#ifndef NV_FRAME_TILES_H
#define NV_FRAME_TILES_H

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace NV {

// Many frames searched against a packed model (codebook blocks, blocks of
// Gaussians): a tile of frames meets the blocks a share at a time, a share
// small enough to stay in the core's first-level cache while the whole tile
// passes, instead of streaming the model once per frame; three frames go
// against each block together, sharing its loads.
constexpr int kTileFrames = 15;
constexpr std::size_t kTileShareBytes = 12 << 10;

// Calls step(std::integral_constant<int, N>{}, i) for items i .. i + N - 1
// of count, three at a time and then the one or two left, so that each step
// is compiled for its number of items.
template <class Count, class Step>
[[gnu::always_inline]] inline void inThrees(Count count, Step &&step) {
   Count i = 0;
   for (; i + 3 <= count; i += 3) step(std::integral_constant<int, 3>{}, i);
   if (count - i == 2) step(std::integral_constant<int, 2>{}, i);
   if (count - i == 1) step(std::integral_constant<int, 1>{}, i);
}

// Calls search(std::integral_constant<int, F>{}, f, b0, b1) so that frames
// f .. f + F - 1 of a tile meet blocks b0 .. b1 - 1; every frame meets every
// block, in block order.
template <class Search>
[[gnu::always_inline]] inline void searchTile(int frames, int blocks, std::size_t blockBytes, Search &&search) {
   const int share = static_cast<int>(std::max<std::size_t>(1, kTileShareBytes / blockBytes));
   for (int b0 = 0; b0 < blocks; b0 += share) {
      const int b1 = std::min(blocks, b0 + share);
      inThrees(frames, [&](auto n, int f) __attribute__((always_inline)) { search(n, f, b0, b1); });
   }
}

}  // namespace NV

#endif
