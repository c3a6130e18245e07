#ifndef NV_LOC_SEARCH_H
#define NV_LOC_SEARCH_H

// The beamformer's source search: the pairs' cross-correlations, read as lag
// maps around lag 0, score every direction of a table by the correlation at
// the delays a source there would cause; the best direction is refined on a
// small grid at several distances, its peaks are removed, and the search
// repeats for the next source.

#include <array>
#include <complex>
#include <optional>
#include <utility>
#include <vector>

#include "SphereQuant.h"

namespace NV {

class RealTransform;

constexpr int arrayMics = 8;
constexpr int micPairs = arrayMics * (arrayMics - 1) / 2;
// The lag maps hold lags -lagReach to lagReach - 1.
constexpr int lagReach = 128;
constexpr int mapLags = 2 * lagReach;
// Refined positions may use delays within this reach of lag 0; the fine map
// is defined only there.
constexpr int refinedDelayReach = 124;

// Microphone positions in cm, relative to the array's centre.
using MicArray = std::array<Point, arrayMics>;
// One delay in whole samples per microphone pair, in pair order.
using PairDelays = std::array<int, micPairs>;
// Direction-table entry: the pair delays of one direction.
struct PosInfo {
   PairDelays delays;
};

// The pairs (0,1), (0,2), ..., (0,7), (1,2), ..., (6,7).
const std::array<std::pair<int, int>, micPairs> &pairOrder();

// The rows of positions (cm), each taken relative to their mean.
MicArray centredArray(const std::array<Point, arrayMics> &positions);

// The largest pair delay, in samples, that a source anywhere can cause: the
// largest microphone distance times delayFactor.
float largestPairDelay(const MicArray &mics, float delayFactor);

// The pair delays of a source at q (cm): floor(d_i + 0.5 - d_j) with d the
// microphones' distances to q times delayFactor.
PairDelays pairDelays(const Point &q, const MicArray &mics, float delayFactor);

// The pair delays of a source 150 cm away in each direction.
std::vector<PosInfo> directionTable(const std::vector<Point> &directions, const MicArray &mics, float delayFactor);

// Each pair's correlation (n values, the inverse transform of its
// cross-spectrum, unnormalised). The transform's length is n.
void crossCorrelations(RealTransform &fft, const std::vector<std::vector<std::complex<float>>> &cross,
                       std::vector<std::vector<float>> &correlations);

// The lag window of each pair and the two maps searched in it, indexed by
// lagReach + lag.
struct LagMaps {
   using Map = std::array<std::array<float, mapLags>, micPairs>;
   Map window;  // the correlation itself
   Map coarse;  // its maximum over nine neighbouring lags
   Map fine;    // a three-lag maximum with the neighbours weighted 0.9

   explicit LagMaps(const std::vector<std::vector<float>> &correlations);
};

// The 30 best coarse scores, ascending (slot 29 the best), with their
// direction indices.
struct Candidates {
   static constexpr int size = 30;
   std::array<float, size> score;
   std::array<int, size> direction;

   Candidates();
   // Enters a score above the lowest one; among equal scores the earlier
   // entry stays higher.
   void offer(float s, int index);
};

// The first direction with the highest coarse score; candidates, when given,
// collect the best scores on the way.
int coarseScan(const LagMaps &maps, const std::vector<PosInfo> &directions, Candidates *candidates);

// The absolute difference of two azimuths, folded into [0, pi].
float azimuthDifference(float a, float b);

// Among the strong candidates at the best one's azimuth, the one a
// reflection off the floor or the table is least likely to be: a source at
// a clearly lower elevation. points are the directions of the table.
int preferLowerElevation(const Candidates &candidates, const std::vector<Point> &points, int divisor);

// The best position near a chosen direction.
struct Refined {
   Point direction;  // unit length
   PairDelays delays;
   float score;
};

// Searches a grid of points in the tangent plane at p (finer and wider for
// the first source) at six distances from 50 cm to 3.8 m.
Refined refine(const Point &p, bool firstSource, const LagMaps &maps, const MicArray &mics, float delayFactor);

// Zeroes each pair's correlation within four lags of its delay.
void cancelPeaks(std::vector<std::vector<float>> &correlations, const PairDelays &delays);

// Strength of source number index (0 first) with energy e (the refined score
// over the divisor), given the previous source's strength; a first source
// of energy unit has strength 0.5.
float sourceStrength(int index, float e, float previous, float unit = 200.0f);

// The search of one analysis: sources in the order found, each a direction,
// its strength (before the rule that silences sources near the poles) and
// energy. The correlations lose the peaks of every source found.
struct Found {
   Point direction;
   float strength;
   float energy;
};
std::vector<Found> findSources(std::vector<std::vector<float>> &correlations, const std::vector<PosInfo> &directions,
                               const std::vector<Point> &points, const MicArray &mics, float delayFactor, int count,
                               int divisor);

// The strength reported for a source: none for one near a pole.
float reportedStrength(const Found &source);

// Attention angles of a source strong enough to look at (energy above
// 15000): 180 - azimuth and -10 * elevation, in degrees.
std::optional<std::array<float, 2>> attentionAngles(const Found &first);

}  // namespace NV

#endif
