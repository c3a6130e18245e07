/*
 * Finds sources by scoring grid positions against pairwise correlations. delayTables() works out,
 * once per array and delay factor, which lag each microphone pair would show for every grid point.
 * placeSources() then adds up map values at those lags, first over the coarse grid and then over a
 * fine patch around its winner. After each source its peaks are cancelled in the caller's
 * correlations, so the next round works on what is left.
 */
#include "loc_grid3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "BaseException.h"

namespace NV {

DelayGrid::DelayGrid(int _side, int _ranges, float _step)
    : side(_side), ranges(_ranges), step(_step), delays(static_cast<std::size_t>(_side) * _side * _ranges * micPairs) {}

Point DelayGrid::position(int i, int j, int d) const { return gridPosition(u(i), u(j), e(d)); }

namespace {

// The unit direction and range (m) of a grid point.
std::pair<Point, double> gridDirection(float u, float w, float e) {
   // The larger of |u| and |w| sets the angle from straight down, so each square ring of the grid
   // becomes a circle: u = 0.5, w = 0.25 gives r = 0.5 and 45 degrees.
   const float r = std::sqrt(std::max(u * u, w * w));
   const double theta = r * M_PI / 2.0;
   const float norm2 = u * u + w * w;
   // At the centre u and w are both zero; n = 0 avoids the division and leaves the direction (0,
   // 0, -1).
   const float n = norm2 != 0.0f ? 1.0f / std::sqrt(norm2) : 0.0f;
   const auto s = static_cast<float>(std::sin(theta));
   const Point direction{u * n * s, w * n * s, static_cast<float>(-std::cos(theta))};
   return {direction, e + 0.3 + 1.7 * static_cast<double>(e) * e};
}

void fill(DelayGrid &grid, const MicArray &mics, float delayFactor) {
   for (int i = 0; i < grid.side; i++)
      for (int j = 0; j < grid.side; j++)
         for (int d = 0; d < grid.ranges; d++) {
            const auto [dir, range] = gridDirection(grid.u(i), grid.u(j), grid.e(d));
            const auto cm = static_cast<float>(range * 100.0);
            const PairDelays delays = pairDelays({cm * dir.x, cm * dir.y, cm * dir.z}, mics, delayFactor);
            std::uint8_t *entry = &grid.delays[grid.at(i, j, d)];
            for (int p = 0; p < micPairs; p++) {
               // Entries are bytes: a delay the maps do not hold would wrap.
               if (delays[p] < -lagReach || delays[p] >= lagReach) {
                  std::ostringstream message;
                  message << "the array is too wide for the 3-D grid: a delay of " << delays[p] << " samples";
                  throw new GeneralException(message.str(), __FILE__, __LINE__);
               }
               entry[p] = static_cast<std::uint8_t>(lagReach + delays[p]);
            }
         }
}

float score(const LagMaps::Map &map, const std::uint8_t *entry) {
   float sum = 0.0f;
   for (int p = 0; p < micPairs; p++) sum += map[p][entry[p]];
   return sum;
}

// Undoes the offset that fill() added.
PairDelays delaysAt(const std::uint8_t *entry) {
   PairDelays delays;
   for (int p = 0; p < micPairs; p++) delays[p] = static_cast<int>(entry[p]) - lagReach;
   return delays;
}

}  // namespace

Point gridPosition(float u, float w, float e) {
   const auto [dir, range] = gridDirection(u, w, e);
   const auto r = static_cast<float>(range);
   return {r * dir.x, r * dir.y, r * dir.z};
}

std::shared_ptr<const DelayTables> delayTables(const MicArray &mics, float delayFactor) {
   using Key = std::tuple<std::vector<float>, float>;
   static std::mutex guard;
   static std::map<Key, std::shared_ptr<const DelayTables>> made;
   std::vector<float> coordinates;
   for (const Point &m : mics) coordinates.insert(coordinates.end(), {m.x, m.y, m.z});
   const Key key{coordinates, delayFactor};
   // Held while the tables are filled, so a second caller with the same array waits and then finds
   // them. If fill() throws, nothing has been stored and a later call tries again.
   const std::lock_guard<std::mutex> lock(guard);
   if (auto found = made.find(key); found != made.end()) return found->second;
   auto tables = std::make_shared<DelayTables>();
   fill(tables->coarse, mics, delayFactor);
   fill(tables->fine, mics, delayFactor);
   return made[key] = tables;
}

// Coarse row b lies on fine row 5b, as 0.05 is five times 0.01. Row 20 gives 92 to 108 around 100;
// row 40 would start at 192 and is held at 183, so the last row read is 199.
int fineStart(int best) { return std::clamp(5 * best - 8, 0, 183); }

std::vector<Placed> placeSources(std::vector<std::vector<float>> &correlations, const DelayTables &tables, int count,
                                 int divisor) {
   const DelayGrid &coarse = tables.coarse;
   const DelayGrid &fine = tables.fine;
   std::vector<Placed> placed;
   float previous = 0.0f;
   for (int source = 0; source < count; source++) {
      // Built anew for each source, because cancelPeaks() changed the correlations in the round
      // before.
      const LagMaps maps(correlations);
      float best = -10.0f;
      int bi = 0, bj = 0, bd = 0;
      for (int i = 0; i < coarse.side; i++)
         for (int j = 0; j < coarse.side; j++)
            for (int d = 0; d < coarse.ranges; d++)
               if (const float s = score(maps.fine, &coarse.delays[coarse.at(i, j, d)]); s > best) {
                  best = s;
                  bi = i, bj = j, bd = d;
               }
      // Without a fine point above -10, the coarse point stands.
      Point position = coarse.position(bi, bj, bd);
      const std::uint8_t *entry = &coarse.delays[coarse.at(bi, bj, bd)];
      // The fine pass reads another map than the coarse one, so its scores start afresh instead of
      // having to beat the coarse best.
      float fineBest = -10.0f;
      const int i0 = fineStart(bi), j0 = fineStart(bj);
      for (int i = i0; i <= i0 + 16; i++)
         for (int j = j0; j <= j0 + 16; j++)
            for (int d = 0; d < fine.ranges; d++)
               if (const float s = score(maps.window, &fine.delays[fine.at(i, j, d)]); s > fineBest) {
                  fineBest = s;
                  position = fine.position(i, j, d);
                  entry = &fine.delays[fine.at(i, j, d)];
                  best = s;
               }
      cancelPeaks(correlations, delaysAt(entry));
      previous = sourceStrength(source, best / static_cast<float>(divisor), previous, 210.0f);
      placed.push_back({position, previous});
   }
   return placed;
}

}  // namespace NV
