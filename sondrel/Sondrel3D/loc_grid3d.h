#ifndef NV_LOC_GRID3D_H
#define NV_LOC_GRID3D_H

// The 3-D localiser's search: instead of directions it scores positions on
// a grid below the array, 30 cm to 3 m away, first on a coarse grid and then
// on a fine one around the best coarse point. Grid point (u, w, e): u and w
// in [-1, 1] give the direction (the centre straight down, the border on
// the horizontal plane through the array), e in [0, 1] the range
// e + 0.3 + 1.7 e^2 m.

#include <cstdint>
#include <memory>
#include <vector>

#include "loc_search.h"

namespace NV {

// One grid: side x side points (u, w), step apart, at ranges values of e
// from 0 to 1; per point and pair in pair order, lagReach plus the pair's
// delay, an index into the lag maps.
struct DelayGrid {
   int side, ranges;
   float step;
   std::vector<std::uint8_t> delays;

   DelayGrid(int side, int ranges, float step);
   std::size_t at(int i, int j, int d) const {
      return ((static_cast<std::size_t>(i) * side + j) * ranges + d) * micPairs;
   }
   float u(int i) const { return step * static_cast<float>(i - side / 2); }
   float e(int d) const { return static_cast<float>(d) / static_cast<float>(ranges - 1); }
   // The grid point's position in m.
   Point position(int i, int j, int d) const;
};

// The coarse grid: 41 x 41 points 0.05 apart at 5 ranges; the fine one:
// 201 x 201 points 0.01 apart at 25 ranges.
struct DelayTables {
   DelayGrid coarse{41, 5, 0.05f};
   DelayGrid fine{201, 25, 0.01f};
};

// The position (m) of grid point (u, w, e).
Point gridPosition(float u, float w, float e);

// The tables of an array (cm, centred) and delay factor, made once per
// process for each array and shared. Refuses (GeneralException) an array
// with a delay outside the lag maps.
std::shared_ptr<const DelayTables> delayTables(const MicArray &mics, float delayFactor);

// The first fine row (or column) searched around coarse row best: the 17
// rows centred on it, kept inside the grid; row 200 is never searched.
int fineStart(int best);

// The search of one analysis: count sources, each a position (m) with its
// strength; the correlations lose the peaks of every source found. When no
// fine point scores above -10 the coarse point is kept.
struct Placed {
   Point position;
   float strength;
};
std::vector<Placed> placeSources(std::vector<std::vector<float>> &correlations, const DelayTables &tables, int count,
                                 int divisor);

}  // namespace NV

#endif
