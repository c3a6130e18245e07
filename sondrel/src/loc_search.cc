/*
 * Finds sources in the pairs' correlations by steering: a direction implies one delay per
 * microphone pair, and its score is the sum of the correlations at those delays. For each source
 * findSources builds LagMaps, scans the direction table on the coarse map, refines the winner on
 * the fine map and zeroes its peaks before the next round. Pair p means the same two microphones
 * in every table, as pairOrder sets it. Delays index the maps directly, so the array must be small
 * enough for them to stay within lagReach.
 */
#include "loc_search.h"

#include <algorithm>
#include <cmath>

#include "loc_fft.h"

namespace NV {

namespace {

float distance(const Point &a, const Point &b) {
   const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
   return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Point scaled(const Point &p, float s) { return {s * p.x, s * p.y, s * p.z}; }

// Holds for unit vectors only, as asin takes z for the sine of the angle.
float elevation(const Point &p) { return std::asin(p.z); }
float azimuth(const Point &p) { return std::atan2(p.y, p.x); }

// The map index of a lag.
constexpr int at(int lag) { return lagReach + lag; }

float score(const LagMaps::Map &map, const PairDelays &delays) {
   float sum = 0.0f;
   for (int p = 0; p < micPairs; p++) sum += map[p][at(delays[p])];
   return sum;
}

// The correlation index of a lag: negative lags wrap to the end.
std::size_t wrapped(int lag, std::size_t n) {
   // With n = 1024, lag -3 is read at index 1021.
   return lag < 0 ? n - static_cast<std::size_t>(-lag) : static_cast<std::size_t>(lag);
}

}  // namespace

// Pairs run (0,1), (0,2) and so on, then (1,2), always with the lower microphone first; the sign
// of every delay depends on this order.
const std::array<std::pair<int, int>, micPairs> &pairOrder() {
   static const auto pairs = [] {
      std::array<std::pair<int, int>, micPairs> all;
      int p = 0;
      for (int i = 0; i < arrayMics; i++)
         for (int j = i + 1; j < arrayMics; j++) all[p++] = {i, j};
      return all;
   }();
   return pairs;
}

MicArray centredArray(const std::array<Point, arrayMics> &positions) {
   Point sum;
   for (const Point &m : positions) sum = {sum.x + m.x, sum.y + m.y, sum.z + m.z};
   // The factor 0.125 makes the sum a mean for exactly eight microphones.
   const Point mean = scaled(sum, 0.125f);
   MicArray centred;
   for (int c = 0; c < arrayMics; c++)
      centred[c] = {positions[c].x - mean.x, positions[c].y - mean.y, positions[c].z - mean.z};
   return centred;
}

float largestPairDelay(const MicArray &mics, float delayFactor) {
   float largest = 0.0f;
   for (auto [i, j] : pairOrder()) largest = std::max(largest, distance(mics[i], mics[j]) * delayFactor);
   return largest;
}

// Each delay is the distance to microphone i less that to j, in samples, rounded to the nearest
// integer. Distances 10.2 and 12.9 give floor(-2.2) = -3; a negative delay means that i is nearer.
// By the triangle inequality no delay exceeds the pair's own spacing, apart from rounding, which
// is why largestPairDelay can bound them all.
PairDelays pairDelays(const Point &q, const MicArray &mics, float delayFactor) {
   std::array<float, arrayMics> d;
   for (int c = 0; c < arrayMics; c++) d[c] = distance(q, mics[c]) * delayFactor;
   PairDelays delays;
   int p = 0;
   for (auto [i, j] : pairOrder())
      delays[p++] = static_cast<int>(std::floor(static_cast<double>(d[i]) + 0.5 - static_cast<double>(d[j])));
   return delays;
}

std::vector<PosInfo> directionTable(const std::vector<Point> &directions, const MicArray &mics, float delayFactor) {
   std::vector<PosInfo> table;
   table.reserve(directions.size());
   // The unit directions are placed 150 cm from the array's centre; refine tries other ranges
   // later.
   for (const Point &p : directions) table.push_back({pairDelays(scaled(p, 150.0f), mics, delayFactor)});
   return table;
}

void crossCorrelations(RealTransform &fft, const std::vector<std::vector<std::complex<float>>> &cross,
                       std::vector<std::vector<float>> &correlations) {
   const auto freq = fft.frequencySide();
   const auto time = fft.timeSide();
   for (std::size_t p = 0; p < cross.size(); p++) {
      // Copied because the inverse transform overwrites its input; cross itself stays unchanged.
      // The results keep the transform's unnormalised scale.
      std::copy(cross[p].begin(), cross[p].end(), freq.begin());
      fft.inverse();
      std::copy(time.begin(), time.end(), correlations[p].begin());
   }
}

// Cuts the lags around 0 out of each correlation, unwrapped so that index lagReach is lag 0, and
// widens the peaks in two ways. The three outermost lags at each end keep their plain values in
// both maps, so that the neighbours read below exist.
LagMaps::LagMaps(const std::vector<std::vector<float>> &correlations) {
   for (int p = 0; p < micPairs; p++) {
      const std::vector<float> &corr = correlations[p];
      auto &t = window[p];
      for (int c = 0; c < mapLags; c++) t[c] = corr[wrapped(c - lagReach, corr.size())];
      std::array<float, mapLags> m;
      m[0] = t[0];
      m[mapLags - 1] = t[mapLags - 1];
      for (int c = 1; c < mapLags - 1; c++) m[c] = std::max({t[c - 1], t[c], t[c + 1]});
      fine[p] = t;
      coarse[p] = t;
      for (int c = 3; c < mapLags - 3; c++) {
         // A peak of 10 counts as 9 one lag away, so refinement still favours the exact lag.
         fine[p][c] = std::max({t[c], 0.9f * t[c - 1], 0.9f * t[c + 1]});
         // Each m covers three lags, so three of them spaced by 3 cover c - 4 to c + 4: a grid
         // direction up to four lags off a peak still scores it in full.
         coarse[p][c] = std::max({m[c - 3], m[c], m[c + 3]});
      }
   }
}

Candidates::Candidates() {
   score.fill(-10.0f);
   direction.fill(0);
}

// Keeps the best scores in ascending order, the lowest at 0 and the best last. Offering 5 to 1, 4,
// 7 drops the 1 and leaves 4, 5, 7. On equal scores the newcomer goes below the earlier one, and a
// score that does not beat the lowest is ignored.
void Candidates::offer(float s, int index) {
   if (!(s > score[0])) return;
   int place = 0;
   while (place + 1 < size && score[place + 1] < s) {
      score[place] = score[place + 1];
      direction[place] = direction[place + 1];
      place++;
   }
   score[place] = s;
   direction[place] = index;
}

// Answers the index of the best direction, the first one on a tie, or 0 when no score exceeds -10.
int coarseScan(const LagMaps &maps, const std::vector<PosInfo> &directions, Candidates *candidates) {
   float best = -10.0f;
   int chosen = 0;
   for (std::size_t k = 0; k < directions.size(); k++) {
      const float s = score(maps.coarse, directions[k].delays);
      if (s > best) {
         best = s;
         chosen = static_cast<int>(k);
      }
      if (candidates) candidates->offer(s, static_cast<int>(k));
   }
   return chosen;
}

float azimuthDifference(float a, float b) {
   float d = std::fabs(a - b);
   // Takes the short way round the circle: 3.1 and -3.1 differ by 6.2, which becomes about 0.083.
   if (d > static_cast<float>(M_PI)) d = 2.0f * static_cast<float>(M_PI) - d;
   return d;
}

int preferLowerElevation(const Candidates &candidates, const std::vector<Point> &points, int divisor) {
   const int last = Candidates::size - 1;
   const float best = candidates.score[last];
   const Point &orig = points[candidates.direction[last]];
   int current = candidates.direction[last];
   for (int r = last - 1; r >= 0; r--) {
      const float s = candidates.score[r];
      // Scores only fall from here on, so the first one too weak ends the search. With divisor 4
      // and a best score of 1000, a candidate needs at least 850; the fixed floor is 800.
      if (s < 0.85f * best || s < 200.0f * static_cast<float>(divisor)) break;
      const int cand = candidates.direction[r];
      const float elCand = std::fabs(elevation(points[cand]));
      const float elCur = elevation(points[current]);
      // Azimuth is compared with the original winner, not the current choice, so repeated
      // replacements cannot drift sideways. A winner at elevation 0.8 gives way to a candidate at
      // 0.3 of like azimuth; one at 0.2 then does not replace that, being less than 0.15 lower.
      if (azimuthDifference(azimuth(orig), azimuth(points[cand])) < 0.08f && std::fabs(elCur) > elCand + 0.15f &&
          std::fabs(elevation(orig)) > elCand + 0.35f && std::fabs(elevation(points[cand]) - elCur) > 0.2f)
         current = cand;
   }
   return current;
}

Refined refine(const Point &p, bool firstSource, const LagMaps &maps, const MicArray &mics, float delayFactor) {
   // Tangents at p: e2 towards higher elevation, e1 horizontal; none at
   // the poles, where every grid point is p itself.
   Point e1, e2;
   const float rho = std::sqrt(p.x * p.x + p.y * p.y);
   if (rho != 0.0f) {
      const float c = -p.z / rho;
      e2 = {c * p.x, c * p.y, rho};
      e1 = {p.y * rho - p.z * e2.y, p.z * e2.x - p.x * rho, p.x * e2.y - p.y * e2.x};
   }
   // The first source gets 9 x 9 points out to 0.08 along each tangent, later ones 5 x 5 points
   // out to 0.07.
   const int reach = firstSource ? 4 : 2;
   const float step = firstSource ? 0.02f : 0.035f;
   Refined best{p, {}, -1000000.0f};
   for (int a = -reach; a <= reach; a++)
      for (int b = -reach; b <= reach; b++) {
         const float fa = static_cast<float>(a), fb = static_cast<float>(b);
         const Point q{p.x + step * (fa * e1.x + fb * e2.x), p.y + step * (fa * e1.y + fb * e2.y),
                       p.z + step * (fa * e1.z + fb * e2.z)};
         // Tries 50, 75, 112.5 cm and on to about 380 cm, because the delays of a near source
         // depend on its range as well as its direction.
         float range = 50.0f;
         for (int r = 0; r < 6; r++, range *= 1.5f) {
            const PairDelays delays = pairDelays(scaled(q, range), mics, delayFactor);
            const float s = score(maps.fine, delays);
            if (s > best.score) {
               best.score = s;
               // q lies on the tangent plane, slightly outside the unit sphere, so it is scaled
               // back to length 1, as elevation and the later asin need.
               best.direction = scaled(q, 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
               best.delays = delays;
            }
         }
      }
   return best;
}

// Clears nine lags per pair, so that the next round cannot find the same source again. A delay of
// 2 clears lags -2 to 6, the negative ones at the end of the correlation.
void cancelPeaks(std::vector<std::vector<float>> &correlations, const PairDelays &delays) {
   for (int p = 0; p < micPairs; p++)
      for (int lag = delays[p] - 4; lag <= delays[p] + 4; lag++)
         correlations[p][wrapped(lag, correlations[p].size())] = 0.0f;
}

// The first strength rises with energy from 0 towards 1, and its two branches meet at 0.5 where v
// is 1. Later ones ignore e and depend on the strength before them: after 0.875 come 0.3, 0.16 and
// 0.03, each at its cap.
float sourceStrength(int index, float e, float previous, float unit) {
   switch (index) {
      case 0: {
         const float v = e / unit;
         return v < 1.0f ? 0.5f * v * v : 1.0f - 0.5f / (v * v);
      }
      case 1:
         return std::min(0.4f * previous, 0.3f);
      case 2:
         return std::min(0.6f * previous, 0.16f);
      default:
         return std::min(0.3f * previous, 0.03f);
   }
}

std::vector<Found> findSources(std::vector<std::vector<float>> &correlations, const std::vector<PosInfo> &directions,
                               const std::vector<Point> &points, const MicArray &mics, float delayFactor, int count,
                               int divisor) {
   std::vector<Found> found;
   float previous = 0.0f;
   for (int i = 0; i < count; i++) {
      // Rebuilt in every round, because cancelPeaks has changed the correlations since the last
      // maps were made.
      const LagMaps maps(correlations);
      int chosen;
      if (i == 0) {
         Candidates candidates;
         coarseScan(maps, directions, &candidates);
         chosen = preferLowerElevation(candidates, points, divisor);
      } else {
         chosen = coarseScan(maps, directions, nullptr);
      }
      const Refined best = refine(points[chosen], i == 0, maps, mics, delayFactor);
      cancelPeaks(correlations, best.delays);
      const float e = best.score / static_cast<float>(divisor);
      previous = sourceStrength(i, e, previous);
      found.push_back({best.direction, previous, e});
   }
   return found;
}

// A direction within about 26 degrees of straight up or down is reported with strength 0.
float reportedStrength(const Found &source) { return std::fabs(source.direction.z) > 0.9f ? 0.0f : source.strength; }

// Answers nothing unless the energy exceeds 15000. Azimuth is mirrored into 0 to 360 and elevation
// scaled by -10: azimuth 90 and elevation 5 degrees give 90 and -50.
std::optional<std::array<float, 2>> attentionAngles(const Found &first) {
   if (!(first.energy > 15000.0f)) return std::nullopt;
   const double az = std::atan2(first.direction.y, first.direction.x) * 180.0 / M_PI;
   const double el = std::asin(first.direction.z) * 180.0 / M_PI;
   return std::array<float, 2>{static_cast<float>(180.0 - az), static_cast<float>(-10.0 * el)};
}

}  // namespace NV
